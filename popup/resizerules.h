// The resize guard's rule, apart from the window procedure that applies it: what the
// messages of a browser window say about who is moving it, and when a position change may
// be refused. Portable.
#pragma once

#include <cstdint>

namespace qv {

// What the guard remembers, for every browser window of the process together.
enum ResizeGuardFlag : std::uint32_t {
    kPosChangedSeen = 1,    // some position change has completed
    kSysCommandPending = 2, // a minimize, maximize or restore has begun and not yet moved
    kCaptureChanged = 4,    // the mouse capture changed since the last completed change
    kInSizeMove = 8,        // the user is dragging or sizing a window
};

// The flags after `message` (with its wParam) reached a guarded window.
std::uint32_t ResizeGuardFlagsAfter(std::uint32_t flags, std::uint32_t message,
                                    std::uintptr_t wParam);

// A window's show state as far as the guard cares: normal, maximized or minimized.
enum class ShowState : std::uint32_t { Normal = 0, Maximized = 1, Minimized = 2 };

// One WM_WINDOWPOSCHANGING, with what the guard knows of its window.
struct PositionChange {
    std::uint32_t guardFlags; // ResizeGuardFlag bits
    std::uint32_t swpFlags;   // the WINDOWPOS flags asked for
    // The show state the window had at its last completed change while guarded; false when
    // it has had none yet (this is its first placement).
    bool placedBefore;
    ShowState placedState;
    ShowState stateNow; // the show state it is changing to (already in its style)
};

constexpr std::uint32_t kSwpNoSize = 0x0001;
constexpr std::uint32_t kSwpNoMove = 0x0002;
constexpr std::uint32_t kSwpFrameChanged = 0x0020;

// Whether the change may be refused, as far as the window's messages tell: only a move or
// resize that no user action is behind. The caller then refuses it (adds SWP_NOSIZE |
// SWP_NOMOVE) when blocking is active, BlockResize is on and the page is not allowed.
// Never refused: the process's first change, a window's first placement, a change made
// during a system command, a capture change or a size/move, a frame change, a change of the
// maximized or minimized state (refusing its move would leave a maximized window at its old
// size), and a change that neither moves nor sizes anyway.
bool MayRefusePositionChange(const PositionChange& change);

} // namespace qv

#include "resizerules.h"

namespace qv {

namespace {

constexpr std::uint32_t kWmWindowPosChanged = 0x0047;
constexpr std::uint32_t kWmSysCommand = 0x0112;
constexpr std::uint32_t kWmCaptureChanged = 0x0215;
constexpr std::uint32_t kWmEnterSizeMove = 0x0231;
constexpr std::uint32_t kWmExitSizeMove = 0x0232;

constexpr std::uintptr_t kScMinimize = 0xF020;
constexpr std::uintptr_t kScMaximize = 0xF030;
constexpr std::uintptr_t kScRestore = 0xF120;

} // namespace

std::uint32_t ResizeGuardFlagsAfter(std::uint32_t flags, std::uint32_t message,
                                    std::uintptr_t wParam) {
    switch (message) {
    case kWmWindowPosChanged:
        return (flags | kPosChangedSeen) & ~(kSysCommandPending | kCaptureChanged);
    case kWmSysCommand: {
        // The low four bits carry how the command was given (a double click on the caption
        // sends SC_MAXIMIZE | HTCAPTION); the command is the rest.
        std::uintptr_t command = wParam & 0xFFF0;
        if (command == kScMinimize || command == kScMaximize || command == kScRestore)
            return flags | kSysCommandPending;
        return flags;
    }
    case kWmCaptureChanged:
        return flags | kCaptureChanged;
    case kWmEnterSizeMove:
        return flags | kInSizeMove;
    case kWmExitSizeMove:
        return flags & ~(kInSizeMove | kCaptureChanged);
    default:
        return flags;
    }
}

bool MayRefusePositionChange(const PositionChange& change) {
    if (!(change.guardFlags & kPosChangedSeen) || !change.placedBefore)
        return false;
    if (change.guardFlags & (kSysCommandPending | kCaptureChanged | kInSizeMove))
        return false;
    if (change.swpFlags & kSwpFrameChanged)
        return false;
    if ((change.swpFlags & (kSwpNoSize | kSwpNoMove)) == (kSwpNoSize | kSwpNoMove))
        return false;
    return change.placedState == change.stateNow;
}

} // namespace qv

// The resize guard's rule: which messages mean the user is at work, and which position
// changes may be refused.
#include "resizerules.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// Message numbers and system commands as Windows defines them.
constexpr std::uint32_t WindowPosChanging = 0x0046, WindowPosChanged = 0x0047, SysCommand = 0x0112,
                        CaptureChanged = 0x0215, EnterSizeMove = 0x0231, ExitSizeMove = 0x0232,
                        Paint = 0x000F;

// One message as the guard receives it, with its wParam.
struct Msg {
    std::uint32_t message;
    std::uintptr_t wParam;
};

// Folds the messages in order through ResizeGuardFlagsAfter, starting from flags. For example,
// EnterSizeMove then CaptureChanged from 0 gives kInSizeMove | kCaptureChanged.
std::uint32_t After(std::vector<Msg> messages, std::uint32_t flags = 0) {
    for (const Msg& m : messages)
        flags = ResizeGuardFlagsAfter(flags, m.message, m.wParam);
    return flags;
}

// The SysCommand wParams are SC_ values: minimize, maximize (0xF032 carries HTCAPTION in its low
// bits and still counts), and restore set kSysCommandPending. SC_MOVE and SC_CLOSE leave the flags
// unchanged. WindowPosChanged sets kPosChangedSeen and clears kSysCommandPending and
// kCaptureChanged. In the "drag ended" row, ExitSizeMove clears kInSizeMove and the second
// kCaptureChanged, leaving only kPosChangedSeen.
TEST(ResizeGuardFlags, FollowWhatTheUserDoes) {
    struct Case {
        const char* what;
        std::vector<Msg> messages;
        std::uint32_t flags;
    } cases[] = {
        {"nothing yet", {}, 0},
        {"a completed change", {{WindowPosChanged, 0}}, kPosChangedSeen},
        {"minimize begun",
         {{WindowPosChanged, 0}, {SysCommand, 0xF020}},
         kPosChangedSeen | kSysCommandPending},
        {"maximize by a double click on the caption (HTCAPTION in the low bits)",
         {{SysCommand, 0xF032}},
         kSysCommandPending},
        {"restore begun", {{SysCommand, 0xF120}}, kSysCommandPending},
        {"a system command completed",
         {{SysCommand, 0xF030}, {WindowPosChanged, 0}},
         kPosChangedSeen},
        {"moving by the keyboard is no minimize", {{SysCommand, 0xF010}}, 0},
        {"closing is no minimize", {{SysCommand, 0xF060}}, 0},
        {"drag begun", {{EnterSizeMove, 0}, {CaptureChanged, 0}}, kInSizeMove | kCaptureChanged},
        {"a drag's changes keep it a drag",
         {{EnterSizeMove, 0}, {CaptureChanged, 0}, {WindowPosChanging, 0}, {WindowPosChanged, 0}},
         kInSizeMove | kPosChangedSeen},
        {"drag ended",
         {{EnterSizeMove, 0},
          {CaptureChanged, 0},
          {WindowPosChanged, 0},
          {CaptureChanged, 0},
          {ExitSizeMove, 0}},
         kPosChangedSeen},
        {"other messages change nothing", {{Paint, 0}, {WindowPosChanging, 0}}, 0},
    };
    // Each case starts from 0 flags, so rows do not affect one another.
    for (const Case& c : cases)
        EXPECT_EQ(After(c.messages), c.flags) << c.what;
}

// A change is refusable only when kPosChangedSeen is set and the third field is true. No pending,
// capture or drag flag may be set, and no frame change may be requested. The change must move or
// size the window, and its show state must stay the same. Max to Max stays refusable, while Normal
// to Max or Min does not.
TEST(MayRefusePositionChange, OnlyAScriptMoveOfAPlacedWindow) {
    const ShowState N = ShowState::Normal, Max = ShowState::Maximized, Min = ShowState::Minimized;
    const std::uint32_t seen = kPosChangedSeen;
    struct Case {
        const char* what;
        PositionChange change;
        // The SWP flags include 0x0014, which moves and sizes, and 0x0002 (SWP_NOMOVE), which
        // sizes only; both are refusable. 0x0003 stops both moving and sizing, so it is not.
        bool refusable;
    } cases[] = {
        {"a script's resize of a placed window", {seen, 0x0014, true, N, N}, true},
        {"a script's move", {seen, 0x0015, true, N, N}, true},
        {"a resize of a maximized window that stays maximized",
         {seen, 0x0014, true, Max, Max},
         true},
        {"the first change of the process", {0, 0x0014, true, N, N}, false},
        {"the first placement of a window", {seen, 0x0014, false, N, N}, false},
        {"during a system command", {seen | kSysCommandPending, 0x0014, true, N, N}, false},
        {"after a capture change", {seen | kCaptureChanged, 0x0014, true, N, N}, false},
        {"during a drag", {seen | kInSizeMove, 0x0014, true, N, N}, false},
        {"a frame change", {seen, 0x0014 | 0x0020, true, N, N}, false},
        {"neither moves nor sizes (z-order, showing)", {seen, 0x0003 | 0x0040, true, N, N}, false},
        {"sizes only", {seen, 0x0002, true, N, N}, true},
        {"becoming maximized", {seen, 0x8000, true, N, Max}, false},
        {"becoming minimized", {seen, 0x8000, true, N, Min}, false},
        {"restored from maximized", {seen, 0x8000, true, Max, N}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayRefusePositionChange(c.change), c.refusable) << c.what;
}

} // namespace
} // namespace qv

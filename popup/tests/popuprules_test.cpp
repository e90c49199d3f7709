/*
 * Table-driven tests for the popup blocker's rules: whether blocking is active, which addresses
 * count as secure, when a window is blocked, and how a block is announced. Each case copies
 * kInitialSettings and overrides only the fields it exercises, so every other option keeps its
 * initial value. Key state reaches BlockingActive only through Held, which reads g_heldKey, so no
 * real keyboard is consulted.
 */
#include "popuprules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

// Windows virtual key codes: VK_CONTROL is 17 and VK_SHIFT is 16.
constexpr int kCtrl = 17;
constexpr int kShift = 16;

int g_heldKey = 0; // the one key the probe reports held; 0: none
// Key-state probe passed to BlockingActive; it reports exactly one key as held, the one in
// g_heldKey.
bool Held(int key) {
    return key == g_heldKey;
}

TEST(BlockingActive, SuspendKeyShiftEnableAndQuitting) {
    struct Case {
        bool quitting;
        int enable;
        int hotkey;
        int held;
        bool active;
    } cases[] = {
        {false, 1, kCtrl, 0, true},
        {false, 1, kCtrl, kCtrl, false},
        {false, 1, kCtrl, kShift, false},
        {false, 1, kShift, kShift, false},
        {false, 1, kShift, kCtrl, true},
        // Suspend key disabled: SHIFT still suspends, CTRL does not.
        {false, 1, kHotkeyDisabled, kShift, false},
        {false, 1, kHotkeyDisabled, kCtrl, true},
        {false, 0, kCtrl, 0, false},
        {true, 1, kCtrl, 0, false},
    };
    // Traced rows: with hotkey CTRL, holding CTRL or SHIFT suspends blocking. With hotkey SHIFT,
    // holding CTRL leaves it active, so SHIFT suspends whatever the hotkey is. Enable 0 or
    // quitting turns blocking off with no key held.
    for (const Case& c : cases) {
        SharedSettings settings = kInitialSettings;
        settings.enable = c.enable;
        settings.hotkey = c.hotkey;
        g_heldKey = c.held;
        // The message carries every input, so a failing row names itself among the nine.
        EXPECT_EQ(c.active, BlockingActive(c.quitting, settings, Held))
            << "quitting " << c.quitting << " enable " << c.enable << " hotkey " << c.hotkey
            << " held " << c.held;
    }
    // Reset so that later tests in the process do not inherit a held key.
    g_heldKey = 0;
}

// The scheme is compared without regard to case, and only the leading "https:" matters. "hTtPs:x"
// passes, while a missing colon, a leading space, an empty string and null all fail.
TEST(BlockingRules, SecureAddressesInAnyLetterCase) {
    for (const char* url : {"https://bank.example/", "HTTPS://bank.example/", "hTtPs:x"})
        EXPECT_TRUE(IsSecureAddress(url)) << url;
    for (const char* url : {"http://bank.example/", "https", "httpx://a", "", " https://a"})
        EXPECT_FALSE(IsSecureAddress(url)) << url;
    EXPECT_FALSE(IsSecureAddress(nullptr));
}

// polled counts calls to the active callback; the flags are tested first, and the callback is
// consulted last.
TEST(BlockingRules, WindowBlockedOnlyWhenEveryTestHolds) {
    int polled = 0;
    auto active = [&] {
        ++polled;
        return true;
    };
    EXPECT_TRUE(ShouldBlockWindow(1, false, 0, active));
    EXPECT_FALSE(ShouldBlockWindow(0, false, 0, active)); // an own command's window
    EXPECT_FALSE(ShouldBlockWindow(1, true, 0, active));  // white-listed or secure page
    EXPECT_FALSE(ShouldBlockWindow(1, false, 1, active)); // the user clicked
    // Only the first call, the one whose three flags all favour blocking, reaches the callback;
    // the three refused cases never poll it.
    EXPECT_EQ(1, polled) << "the keys are polled only when the flags call for blocking";
    // Even with every flag favouring blocking, an inactive blocker blocks nothing.
    EXPECT_FALSE(ShouldBlockWindow(1, false, 0, [] { return false; }));
}

TEST(BlockNotificationPlan, FollowsTheOptions) {
    struct Case {
        int beep, playDefault, playFile;
        const char* file;
        int showStatus;
        bool topWindow;
        BlockNotification expected;
    } cases[] = {
        {0, 0, 0, "", 0, true, {false, BlockSound::None, false}},
        {1, 0, 0, "", 0, true, {true, BlockSound::None, false}},
        {0, 1, 0, "", 0, true, {false, BlockSound::BuiltIn, false}},
        {0, 1, 1, "C:\\ding.wav", 0, true, {false, BlockSound::File, false}},
        // A missing file name is still the user's choice; an empty one falls back.
        {0, 0, 1, "C:\\nowhere.wav", 0, true, {false, BlockSound::File, false}},
        {0, 0, 1, "", 0, true, {false, BlockSound::BuiltIn, false}},
        {0, 0, 0, "", 1, true, {false, BlockSound::None, true}},
        // Before the first top-level page there is no window for the status text.
        {0, 0, 0, "", 1, false, {false, BlockSound::None, false}},
    };
    // Traced precedence: playSoundFile with a non-empty name gives File even when playDefaultSound
    // is also set. With an empty name it falls back to BuiltIn. Status text needs both
    // showStatusMsg and a top window.
    for (const Case& c : cases) {
        SharedSettings settings = kInitialSettings;
        settings.beep = c.beep;
        settings.playDefaultSound = c.playDefault;
        settings.playSoundFile = c.playFile;
        // Copies the case's name into the fixed soundFile field, replacing whatever
        // kInitialSettings held there.
        std::strcpy(settings.soundFile, c.file);
        settings.showStatusMsg = c.showStatus;
        BlockNotification plan = PlanBlockNotification(settings, c.topWindow);
        EXPECT_EQ(c.expected.beep, plan.beep);
        EXPECT_EQ(c.expected.sound, plan.sound) << c.file;
        EXPECT_EQ(c.expected.statusText, plan.statusText);
    }
}

// The field is filled to its last byte with no terminator; the planner must still see a non-empty
// name and choose File.
TEST(BlockNotificationPlan, UnterminatedSoundFileIsReadWithinItsField) {
    SharedSettings settings = kInitialSettings;
    settings.playSoundFile = 1;
    std::memset(settings.soundFile, 'a', sizeof settings.soundFile);
    EXPECT_EQ(BlockSound::File, PlanBlockNotification(settings, false).sound);
}

} // namespace
} // namespace qv

// The settings record shared by every process that loads Quorvane.dll: the popup blocker's
// options, the two blocked-popup counters and, at its end, the table of browser windows.
// Portable: the Windows side that shares and stores it is settingsstore.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

constexpr std::size_t kSoundFileSize = 260;
constexpr std::size_t kMaxBrowserWindows = 100;
constexpr std::int32_t kHotkeyDisabled = -1;

// One registered browser window; all four are 32-bit values (the library is 32-bit).
struct BrowserWindowEntry {
    std::uint32_t window;    // the browser window's handle
    std::uint32_t object;    // its browser helper object
    std::uint32_t threadId;  // the window's user-interface thread
    std::uint32_t processId; // the process that registered it
};

// Fields in this order, all integers 32-bit; booleans hold 0 or 1 when written here and any
// non-zero value reads as true.
struct SharedSettings {
    std::int32_t loaded;         // 1 once some process has read the registry
    std::int32_t blockedTotal;   // lifetime blocked popups ("BlockedTotal")
    std::int32_t blockedSession; // blocked since the record was first mapped; never stored
    std::int32_t enable;
    std::int32_t addToContextMenu;
    std::int32_t enableWhiteList;
    std::int32_t enableHistory;
    std::int32_t hotkey; // the suspend key: 17 Ctrl, 16 Shift, -1 disabled
    std::int32_t showStatusMsg;
    std::int32_t beep;
    std::int32_t playDefaultSound;
    std::int32_t playSoundFile;
    char soundFile[kSoundFileSize]; // terminated ANSI path of a wave file
    std::int32_t blockFlash;
    std::int32_t blockResize;
    std::int32_t blockImages;
    std::int32_t blockUncachedImages;
    std::int32_t browserWindowCount; // used entries of browserWindows
    std::int32_t blockAnimHotkey;    // hotkey control value; 0 = no shortcut
    BrowserWindowEntry browserWindows[kMaxBrowserWindows];
};

static_assert(sizeof(SharedSettings) == 12 * 4 + kSoundFileSize + 6 * 4 + 100 * 16,
              "the record has the same packed layout in every process");
static_assert(offsetof(SharedSettings, browserWindows) == 332, "the window table ends it");

// The record as it is when first mapped: the defaults of a first run.
constexpr SharedSettings kInitialSettings = {
    0,  // loaded
    0,  // blockedTotal
    0,  // blockedSession
    1,  // enable
    1,  // addToContextMenu
    1,  // enableWhiteList
    1,  // enableHistory
    17, // hotkey: Ctrl
    1,  // showStatusMsg
    0,  // beep
    1,  // playDefaultSound
    0,  // playSoundFile
    "", // soundFile
    0,  // blockFlash
    1,  // blockResize
    0,  // blockImages
    0,  // blockUncachedImages
    0,  // browserWindowCount
    0,  // blockAnimHotkey
    {}, // browserWindows
};

// The values the options sheet hands over after OK. Check boxes carry their button state
// (1 checked); hotkey and blockAnimHotkey are stored as they are.
struct OptionValues {
    std::int32_t enable;
    std::int32_t addToContextMenu;
    std::int32_t enableWhiteList;
    std::int32_t hotkey;
    std::int32_t enableHistory;
    std::int32_t showStatusMsg;
    std::int32_t beep;
    char soundFile[kSoundFileSize];
    std::int32_t playDefaultSound;
    std::int32_t playSoundFile;
    std::int32_t blockFlash;
    std::int32_t blockResize;
    std::int32_t blockImages;
    std::int32_t blockAnimHotkey;
    std::int32_t blockUncachedImages;
};

// Copies `values` into `settings`: check-box states become 1 (state 1) or 0, the hotkeys
// are copied, the sound file is copied bounded and terminated.
void ApplyOptionValues(const OptionValues& values, SharedSettings* settings);

// The two counters go up together for every blocked popup, atomically.
void CountBlockedPopup(SharedSettings* settings);

} // namespace qv

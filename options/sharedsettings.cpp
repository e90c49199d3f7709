/*
 * Turns the options sheet's values into the shared settings record and raises the blocked-popup
 * counters. ApplyOptionValues passes every check-box field through Checked, copies the two hotkeys
 * unchanged and copies the sound file with CopyText, given both buffer sizes. It leaves loaded,
 * the counters and the window table untouched. CountBlockedPopup adds one to the session counter
 * and one to the lifetime counter with sequentially consistent atomic adds.
 */
#include "sharedsettings.h"

#include "textbuf.h"

namespace qv {
namespace {

// Only exactly 1 counts as checked; any other state, such as 2 or -1, is stored as 0.
std::int32_t Checked(std::int32_t state) {
    return state == 1 ? 1 : 0;
}

} // namespace

void ApplyOptionValues(const OptionValues& values, SharedSettings* settings) {
    settings->enable = Checked(values.enable);
    settings->addToContextMenu = Checked(values.addToContextMenu);
    settings->enableWhiteList = Checked(values.enableWhiteList);
    settings->hotkey = values.hotkey;
    settings->enableHistory = Checked(values.enableHistory);
    settings->showStatusMsg = Checked(values.showStatusMsg);
    settings->beep = Checked(values.beep);
    CopyText(settings->soundFile, sizeof settings->soundFile, values.soundFile,
             sizeof values.soundFile);
    settings->playDefaultSound = Checked(values.playDefaultSound);
    settings->playSoundFile = Checked(values.playSoundFile);
    settings->blockFlash = Checked(values.blockFlash);
    settings->blockResize = Checked(values.blockResize);
    settings->blockImages = Checked(values.blockImages);
    settings->blockAnimHotkey = values.blockAnimHotkey;
    settings->blockUncachedImages = Checked(values.blockUncachedImages);
}

void CountBlockedPopup(SharedSettings* settings) {
    // Other processes update the same record at the same time, without a lock.
    __atomic_add_fetch(&settings->blockedSession, 1, __ATOMIC_SEQ_CST);
    // The two adds are separate operations, so another process can briefly see the session count
    // raised before the total.
    __atomic_add_fetch(&settings->blockedTotal, 1, __ATOMIC_SEQ_CST);
}

} // namespace qv

#include "popuprules.h"

#include "textbuf.h"

namespace qv {

bool BlockingActive(bool quitting, const SharedSettings& settings, KeyHeldProbe keyHeld) {
    if (quitting || !settings.enable)
        return false;
    if (settings.hotkey != kHotkeyDisabled && keyHeld(settings.hotkey))
        return false;
    return !keyHeld(kVirtualKeyShift);
}

bool IsSecureAddress(const char* url) {
    return url && StartsWithNoCase(url, "https:");
}

BlockNotification PlanBlockNotification(const SharedSettings& settings, bool haveTopWindow) {
    BlockNotification plan;
    plan.beep = settings.beep != 0;
    bool haveFile = BoundedLength(settings.soundFile, kSoundFileSize) > 0;
    if (settings.playSoundFile && haveFile)
        plan.sound = BlockSound::File;
    else if (settings.playDefaultSound || settings.playSoundFile)
        plan.sound = BlockSound::BuiltIn;
    plan.statusText = settings.showStatusMsg && haveTopWindow;
    return plan;
}

} // namespace qv

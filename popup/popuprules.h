// The popup blocker's rules that need no browser: when blocking is active, which pages are
// secure, whether a new window is blocked, and what the user is told about it. Portable.
#pragma once

#include "sharedsettings.h"

namespace qv {

constexpr int kVirtualKeyShift = 16;

// Whether virtual key `key` is held down now.
using KeyHeldProbe = bool (*)(int key);

// Blocking is active when the window is not quitting, Enable is on and neither the suspend
// key (unless disabled) nor SHIFT is held. SHIFT suspends even with the suspend key disabled.
bool BlockingActive(bool quitting, const SharedSettings& settings, KeyHeldProbe keyHeld);

// Addresses of the https scheme, in any letter case, are never blocked.
bool IsSecureAddress(const char* url);

// Whether a new window is blocked, the tests in this order: armed, page not allowed, no user
// gesture, then `active()` (which polls keys) only when all before it hold.
template <typename ActiveTest>
bool ShouldBlockWindow(long popupBlockArmed, bool pageAllowed, long userGesture,
                       ActiveTest active) {
    return popupBlockArmed == 1 && !pageAllowed && userGesture == 0 && active();
}

enum class BlockSound { None, File, BuiltIn };

// What a blocked popup makes the browser do, from the notification options.
struct BlockNotification {
    bool beep = false;
    BlockSound sound = BlockSound::None;
    bool statusText = false;
};

// A chosen but empty sound file falls back to the built-in sound; the status text needs the
// top-level page's window.
BlockNotification PlanBlockNotification(const SharedSettings& settings, bool haveTopWindow);

} // namespace qv

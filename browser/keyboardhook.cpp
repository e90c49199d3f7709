#include "keyboardhook.h"

#include "animationrules.h"
#include "popupdecision.h"
#include "pub.h"
#include "settingsstore.h"
#include "windowlookup.h"

namespace qv {
namespace {

bool IsDown(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

int HeldModifiers() {
    return (IsDown(VK_SHIFT) ? kHotkeyShift : 0) + (IsDown(VK_CONTROL) ? kHotkeyControl : 0) +
           (IsDown(VK_MENU) ? kHotkeyAlt : 0);
}

} // namespace

// The hide-animations shortcut: the first press of BlockAnimHotkey's key with exactly its
// modifiers, while the page is ready, hides Flash and animated images and is consumed. Every
// other keystroke goes on. When no browser helper object owns the focused window or this
// thread there is no hook handle to give: CallNextHookEx ignores that argument (since
// Windows NT, and in Wine), so the keystroke still goes on to the next hook and the page.
LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    CPub* pub = code >= 0 ? FindPubForWindow(GetFocus()) : nullptr;
    if (!pub)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    Keystroke key;
    key.code = code;
    key.virtualKey = static_cast<unsigned>(wParam);
    key.flags = static_cast<std::uint32_t>(lParam);
    std::int32_t shortcut = Settings().blockAnimHotkey;
    if (shortcut != 0 && key.virtualKey == (static_cast<std::uint32_t>(shortcut) & 0xFFu))
        key.modifiers = HeldModifiers();
    if (IsHideAnimationsShortcut(key, shortcut, pub->documentReady)) {
        HideAnimations(*pub, kHideFlash | kHideAnimatedImages);
        return 1;
    }
    return CallNextHookEx(pub->keyboardHook, code, wParam, lParam);
}

} // namespace qv

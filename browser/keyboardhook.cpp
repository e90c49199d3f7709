#include "keyboardhook.h"

namespace qv {

// The animation shortcut is not handled yet: every key goes on to the next hook.
LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace qv

// The thread keyboard hook each browser helper object installs for its window's thread.
#pragma once

#include <windows.h>

namespace qv {

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);

} // namespace qv

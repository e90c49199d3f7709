// The window procedure that replaces the browser window's own while a browser helper object
// watches it.
#pragma once

#include <windows.h>

namespace qv {

LRESULT CALLBACK ResizeGuard(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace qv

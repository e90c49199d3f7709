// Finding the browser helper object of a window or of the current thread, for the keyboard
// hook and the window procedure.
#pragma once

#include <windows.h>

namespace qv {

class CPub;

// The object registered for `window` or its nearest registered ancestor in this process;
// else the first one registered for the current thread; null when there is none.
CPub* FindPubForWindow(HWND window);

// The first object registered for the current thread in this process.
CPub* FindPubForCurrentThread();

} // namespace qv

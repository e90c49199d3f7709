// The browser window table on Windows: finding the browser helper object of a window or of
// the current thread (for the keyboard hook and the window procedure), registering and
// removing windows, and the window procedure each subclassed window keeps with it.
#pragma once

#include <windows.h>

namespace qv {

class CPub;

// The object registered for `window` or its nearest registered ancestor in this process;
// else the first one registered for the current thread; null when there is none. Never
// waits for a lock.
CPub* FindPubForWindow(HWND window);

// The first object registered for the current thread in this process. Never waits.
CPub* FindPubForCurrentThread();

// Adds (window, pub, current thread, current process) under the table's own lock; false
// when the table is full or its lock could not be had.
bool RegisterBrowserWindow(HWND window, CPub* pub);

// Removes the entry of (window, pub, current process); false when there was none. Waits
// for the table's lock as long as it takes, so that no entry outlives its object.
bool UnregisterBrowserWindow(HWND window, CPub* pub);

// Replaces the window's procedure by `guard` and keeps the previous one with the window,
// where the guard finds it whether or not the window is in the table. Returns that
// previous procedure; null when the window is already guarded or the call failed.
WNDPROC SubclassBrowserWindow(HWND window, WNDPROC guard);

// Puts `saved` back as the window's procedure and forgets it.
void RestoreBrowserWindow(HWND window, WNDPROC saved);

// The procedure the window had before SubclassBrowserWindow; null when it was not
// subclassed.
WNDPROC SavedWindowProc(HWND window);

} // namespace qv

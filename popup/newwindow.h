// The popup decision on a new browser window, on the fields of one browser window's helper
// object handed in explicitly (popupdecision.cpp binds them to CPub).
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

namespace qv {

struct PopupWindowState {
    long* popupBlockArmed = nullptr; // 1: the next new window may be blocked
    long* userGesture = nullptr;     // 1: the next new window is user initiated
    long quitting = 0;               // 1 after OnQuit: nothing is blocked
    IWebBrowser2* browser = nullptr; // the browser whose page opens windows
    IHTMLWindow2* topWindow = nullptr;
    HANDLE dataMutex = nullptr;
    const wchar_t* whiteListPath = nullptr;
};

// Whether virtual key `key` is held down now (high bit of the asynchronous key state).
bool IsKeyHeld(int key);

// Blocking on, not quitting, and neither the suspend key nor SHIFT held.
bool IsBlockingActiveFor(long quitting);

// Whether the page at `url` (ANSI; null: the browser's location) may open windows: when
// quitting, without a location, for https pages, and for pages the white list holds.
bool IsPageAllowedFor(const PopupWindowState& state, const char* url);

// The browser's current address (get_LocationURL), owned by the caller; null when it cannot
// be read or is empty.
BSTR ReadLocationUrl(IWebBrowser2* browser);

// NewWindow2 opened from the page at `openerUrl` (null: no location, which is allowed):
// blocks the window (notifies, records, sets Cancel) when armed, the opener page is not
// allowed, there was no user gesture and blocking is active; then re-arms and clears the
// gesture. `params` holds the event's arguments in reverse order (Cancel first).
void DecideNewWindowFor(PopupWindowState& state, const wchar_t* openerUrl, DISPPARAMS* params);

} // namespace qv

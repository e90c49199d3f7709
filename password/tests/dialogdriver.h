// Drives a modal dialog of the code under test from a second thread, as a user would:
// the test thread opens the dialog (and blocks in its message loop), the driver finds the
// window by its caption and works its controls through messages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace qv::test {

// The visible dialog with this caption, waiting up to `timeoutMs`; null when none came.
HWND WaitForDialog(const wchar_t* caption, DWORD timeoutMs = 10000);

// Waits until `dialog` is gone; false when it is still open after `timeoutMs`.
bool WaitForClose(HWND dialog, DWORD timeoutMs = 10000);

std::string Text(HWND dialog, int id);
void SetText(HWND dialog, int id, const std::string& text);
bool IsChecked(HWND dialog, int id);
bool IsShown(HWND dialog, int id);
// A user's click on a button, handled before this returns.
void Click(HWND dialog, int id);
// A click that opens a nested modal dialog: posted, so the driver is not blocked by it.
void PostClick(HWND dialog, int id);
// A click on an image that reports clicks (an SS_NOTIFY static).
void ClickImage(HWND dialog, int id);
// Picks entry `index` of a drop-down list as the user would, ending the selection.
void SelectListEntry(HWND dialog, int id, int index);

// Saves a picture of `window`, frame and controls, as a PNG file (a Windows path).
bool SaveWindowPicture(HWND window, const wchar_t* path);

// Runs `steps` on a driver thread once the dialog with `caption` shows, while `open` runs
// the dialog on this thread. Whatever the steps did, the dialog is then closed with OK, so
// a failing test never leaves it open. Returns what `open` returned.
template <class Open>
auto RunDialog(const wchar_t* caption, Open open, std::function<void(HWND)> steps) {
    std::thread driver([caption, &steps] {
        HWND dialog = WaitForDialog(caption);
        if (!dialog)
            return;
        steps(dialog);
        for (int i = 0; i < 50 && IsWindow(dialog); ++i) {
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            Sleep(100);
        }
    });
    auto result = open();
    driver.join();
    return result;
}

} // namespace qv::test

/*
 * Win32 helpers that let a test thread find a dialog by its caption, read and change its controls
 * through window messages, and save a PNG picture of it. The waits poll every 20 ms until a
 * deadline, and each control is reached through GetDlgItem, so every call takes the dialog handle
 * and a control id.
 */
#include "dialogdriver.h"

#include <gdiplus.h>

#include <memory>

namespace qv::test {

// The do-while checks at least once, so a zero timeout still finds an already visible dialog.
// "#32770" is the standard dialog class, so a window of another class with the same caption is not
// matched. The unsigned subtraction of tick counts stays correct when the counter wraps.
HWND WaitForDialog(const wchar_t* caption, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    do {
        HWND dialog = FindWindowW(L"#32770", caption);
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

bool WaitForClose(HWND dialog, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(dialog)) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

std::string Text(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    // The extra character leaves room for the terminator that WM_GETTEXT writes. The string is
    // then cut to the length actually copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT got =
        SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(got));
    return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsChecked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsShown(HWND dialog, int id) {
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

void Click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void PostClick(HWND dialog, int id) {
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void ClickImage(HWND dialog, int id) {
    HWND image = GetDlgItem(dialog, id);
    // The STN_CLICKED notification goes straight to the dialog, as the static itself would send
    // it.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(image));
}

void SelectListEntry(HWND dialog, int id, int index) {
    HWND list = GetDlgItem(dialog, id);
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELENDOK that a
    // user's choice would produce is sent by hand.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

bool SaveWindowPicture(HWND window, const wchar_t* path) {
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, picture);
    // Wine's PrintWindow draws neither the frame nor the child controls, so the picture is
    // copied from the window's own surface once every part of it has painted.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Gives the repaint time to finish before the window's surface is copied.
    Sleep(200);
    HDC windowDc = GetWindowDC(window);
    const bool printed =
        windowDc && BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != FALSE;
    if (windowDc)
        ReleaseDC(window, windowDc);
    SelectObject(memory, old);
    DeleteDC(memory);

    bool saved = false;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (printed && Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            // The PNG encoder of GDI+.
            const CLSID png = {
                0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            // The Bitmap lives in its own block so that it is destroyed before GdiplusShutdown
            // runs.
            Gdiplus::Bitmap bitmap(picture, nullptr);
            saved = bitmap.Save(path, &png, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    // The bitmap is freed whether or not the save succeeded. The memory DC was already deleted
    // above, after the original object was selected back in.
    DeleteObject(picture);
    return saved;
}

} // namespace qv::test

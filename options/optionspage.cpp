/*
 * Gives each options page its window mechanics. Describe hands PropertySheet a page description
 * whose lParam carries the page object. The shared static DialogProc recovers that object at
 * WM_INITDIALOG, keeps it in the dialog's DWLP_USER slot and forwards later commands and
 * notifications to it. Pages that edit settings load their controls on activation and store them
 * on leaving. The start page places the sheet over its owner, inside the work area.
 */
#include "optionspage.h"

#include "optionrules.h"
#include "resourcemodule.h"

namespace qv {

PROPSHEETPAGEA OptionsPage::Describe() {
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DEFAULT;
    page.hInstance = ResourceModule();
    page.pszTemplate = MAKEINTRESOURCEA(dialogId_);
    page.pfnDlgProc = DialogProc;
    // DialogProc reads this pointer back at WM_INITDIALOG, so the page object has to stay alive
    // and in place for as long as the sheet exists.
    page.lParam = reinterpret_cast<LPARAM>(this);
    return page;
}

void OptionsPage::SetCheck(int id, std::int32_t member) {
    // ShownCheckState turns any member outside 0, 1 and 2 into unchecked, so a stray value never
    // reaches the button as an unknown state.
    CheckDlgButton(window_, id, static_cast<UINT>(ShownCheckState(member)));
}

std::int32_t OptionsPage::Checked(int id) const {
    return static_cast<std::int32_t>(IsDlgButtonChecked(window_, id));
}

INT_PTR CALLBACK OptionsPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* description = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
        auto* page = reinterpret_cast<OptionsPage*>(description->lParam);
        SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
        page->window_ = window;
        // Pages are made when first shown, so the start page is the first one made: it
        // alone places the sheet.
        if (page->index_ == page->startPage_)
            page->CenterSheet();
        page->OnInitDialog();
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no pointer yet and are
    // answered FALSE for default handling.
    auto* page = reinterpret_cast<OptionsPage*>(GetWindowLongPtrA(window, DWLP_USER));
    if (!page)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // The low word is the control id and the high word is the notification code, such as
        // BN_CLICKED.
        page->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY:
        return page->OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    default:
        return FALSE;
    }
}

INT_PTR OptionsPage::OnNotify(const NMHDR& header) {
    if (EditsSettings()) {
        if (header.code == static_cast<UINT>(PSN_SETACTIVE)) {
            PropSheet_Changed(GetParent(window_), window_);
            LoadControls();
        } else if (header.code == static_cast<UINT>(PSN_KILLACTIVE)) {
            StoreControls();
        }
    }
    // Every notification is answered with 0: no error, leaving allowed, the page shown.
    SetWindowLongPtrA(window_, DWLP_MSGRESULT, 0);
    return TRUE;
}

void OptionsPage::CenterSheet() {
    HWND sheet = GetParent(window_);
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT over = work;
    HWND owner = GetWindow(sheet, GW_OWNER);
    // A hidden or minimised owner has no useful rectangle, so the sheet is then centred over the
    // work area itself.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &over);
    RECT own = {};
    GetWindowRect(sheet, &own);
    ScreenPoint at = CenteredPosition({own.left, own.top, own.right, own.bottom},
                                      {over.left, over.top, over.right, over.bottom},
                                      {work.left, work.top, work.right, work.bottom});
    // Only the position changes; the size, the z-order and the activation stay as they are.
    SetWindowPos(sheet, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace qv

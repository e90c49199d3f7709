#include "sorvelindialog.h"

#include "product.h"
#include "regvalue.h"
#include "reminder_resource.h"

#include <shellapi.h>

namespace qv {
namespace {

ForumOpener g_opener = OpenInBrowser;

// Records the check box in "ShowSorvelin" and closes the dialog with the same number.
void Close(HWND dialog) {
    DWORD show = IsDlgButtonChecked(dialog, IDC_SHOW_AGAIN) == BST_CHECKED ? 1 : 0;
    // A registry failure is not the user's concern: the dialog still closes.
    WriteRegDword(HKEY_CURRENT_USER, kProductKey, "ShowSorvelin", show);
    EndDialog(dialog, show);
}

} // namespace

void OpenInBrowser(const char* address) {
    ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

void SetForumOpener(ForumOpener opener) {
    g_opener = opener ? opener : OpenInBrowser;
}

INT_PTR CALLBACK SorvelinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(dialog, IDC_SHOW_AGAIN, BST_CHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Close(dialog);
            return TRUE;
        case IDC_FORUM_IMAGE:
            if (HIWORD(wParam) != STN_CLICKED)
                return FALSE;
            g_opener(kForumAddress);
            Close(dialog);
            return TRUE;
        }
        // Escape, Alt+F4 and the close command arrive as IDCANCEL: the dialog stays open
        // until the user has answered with OK.
        return FALSE;
    }
    return FALSE;
}

int RunSorvelin(HINSTANCE module) {
    return static_cast<int>(
        DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_SORVELIN), nullptr, SorvelinDialogProc, 0));
}

} // namespace qv

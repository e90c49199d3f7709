// The transmit notice and the password-mode explanation.
#include "passworddialogs.h"

#include "password_resource.h"
#include "product.h"
#include "regvalue.h"
#include "resourcemodule.h"
#include "sitesettings.h"

namespace qv {
namespace {

// The bold heading font is kept in DWLP_USER from WM_INITDIALOG until WM_DESTROY deletes it.
INT_PTR CALLBACK TransmitNoticeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        // The heading in the bold form of the dialog's font; the dialog owns that font.
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        LOGFONTW face = {};
        if (font && GetObjectW(font, sizeof face, &face)) {
            face.lfWeight = FW_BOLD;
            HFONT bold = CreateFontIndirectW(&face);
            if (bold) {
                // The font is stored before it is applied, so WM_DESTROY can delete it. If the
                // bold font cannot be made, the heading keeps the dialog's font.
                SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(bold));
                SendDlgItemMessageW(dialog, IDC_NOTICE_HEADING, WM_SETFONT,
                                    reinterpret_cast<WPARAM>(bold), FALSE);
            }
        }
        return TRUE;
    }
    case WM_COMMAND:
        // Only the button closes the notice; Escape and the rest are ignored.
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 1);
        return TRUE;
    case WM_DESTROY: {
        HFONT bold = reinterpret_cast<HFONT>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (bold) {
            // DWLP_USER is reset to 0 before the font is deleted, so the slot never holds a
            // deleted handle.
            SetWindowLongPtrW(dialog, DWLP_USER, 0);
            DeleteObject(bold);
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// lParam is the PasswordModeHelpForm that PasswordModeHelp passes through DialogBoxParamW.
INT_PTR CALLBACK PasswordModeHelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (static_cast<PasswordModeHelpForm>(lParam) == PasswordModeHelpForm::Automatic) {
            CheckDlgButton(dialog, IDC_SHOW_AGAIN, BST_CHECKED);
        } else {
            // In the Help form the check box and its label are hidden, so this dialog never writes
            // ShowEncryptionWarning.
            ShowWindow(GetDlgItem(dialog, IDC_SHOW_AGAIN), SW_HIDE);
            ShowWindow(GetDlgItem(dialog, IDC_SHOW_AGAIN_LABEL), SW_HIDE);
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SHOW_AGAIN:
            if (HIWORD(wParam) == BN_CLICKED) {
                // Stored at the click, not at OK.
                const DWORD show = IsDlgButtonChecked(dialog, IDC_SHOW_AGAIN) == BST_CHECKED;
                // A checked box stores 1 and an unchecked box stores 0. Closing with OK adds no
                // further write.
                WriteRegDword(HKEY_CURRENT_USER, kProductKey, kShowEncryptionWarningValue, show);
            }
            break;
        // Only IDOK ends the dialog; IDCANCEL from Escape falls to default and is ignored.
        case IDOK:
            EndDialog(dialog, 1);
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// This call blocks until the notice's button is pressed. The result of DialogBoxParamW is
// discarded, so a dialog that fails to load returns at once.
void TransmitNotice(HWND owner) {
    DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_TRANSMIT_NOTICE), owner,
                    TransmitNoticeProc, 0);
}

void PasswordModeHelp(HWND owner, PasswordModeHelpForm form) {
    DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_PASSWORD_MODE_HELP), owner,
                    PasswordModeHelpProc, static_cast<LPARAM>(form));
}

} // namespace qv

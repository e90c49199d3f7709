// The site password dialog: shows the site password live as the personal password is
// typed, and stores the site's choices when confirmed.
#include "passworddialogs.h"

#include "password_resource.h"
#include "passwordstate.h"
#include "product.h"
#include "regvalue.h"
#include "resourcemodule.h"
#include "sharedsitename.h"
#include "sitepassword.h"
#include "sitesettings.h"

#include <shellapi.h>

#include <cstdint>

namespace qv {
namespace {

constexpr int kEncryptionTypeCount = 5;
// What the notes field holds at most: the 4096-byte notes buffer less room for the
// terminator the registry read adds.
constexpr int kNotesMaxChars = 4094;
constexpr int kTextMaxChars = static_cast<int>(kTextBufferSize) - 1;

// The advanced controls that the notes replace while they are shown.
constexpr int kSiteSettingsControls[] = {IDC_NOTES_OPEN, IDC_BASE_SITE,     IDC_FULL_SITE,
                                         IDC_ANY_SITE,   IDC_ANY_SITE_NAME, IDC_ENCRYPTION_TYPE};

struct SitePasswordDialogState {
    char host[kTextBufferSize] = {};
    SiteNames names = {};
    const char* currentSiteName = names.base;
    std::int32_t type = Max;
    // The last computed site password; kept when a computation fails, so the field and
    // ChosenPassword stay as they were.
    char sitePassword[kTextBufferSize] = {};
    char notes[kNotesMaxChars + 2] = {};
    // Commands are acted on once the stored choices have been shown.
    bool ready = false;
    // The base site name is shared by unrelated sites (a public suffix, a numeric address).
    bool sharedBase = false;
};

SitePasswordDialogState* StateOf(HWND dialog) {
    return reinterpret_cast<SitePasswordDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

bool IsChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void RepaintHint(HWND dialog) {
    HWND hint = GetDlgItem(dialog, IDC_PASSWORD_HINT);
    if (hint && IsWindowVisible(hint)) {
        InvalidateRect(hint, nullptr, TRUE);
        UpdateWindow(hint);
    }
}

// Reads a password field as ANSI text. The field's own wide text is read and converted here,
// in buffers that are wiped, so no conversion of the system's keeps a copy.
void ReadSecretField(HWND dialog, int id, char* out, std::size_t outSize) {
    wchar_t wide[kTextBufferSize];
    const int length = GetDlgItemTextW(dialog, id, wide, kTextBufferSize);
    out[0] = '\0';
    char ansi[kTextBufferSize * 2];
    const int size = length > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, length, ansi, sizeof ansi,
                                                      nullptr, nullptr)
                                : 0;
    if (size > 0)
        CopyText(out, outSize, ansi, static_cast<std::size_t>(size));
    SecureWipe(wide, sizeof wide);
    SecureWipe(ansi, sizeof ansi);
}

// Empties a password field so that its text does not outlive the dialog: the text is first
// overwritten in place by as many blanks, then removed.
void ClearSecretField(HWND dialog, int id) {
    HWND field = GetDlgItem(dialog, id);
    wchar_t blanks[kTextBufferSize];
    int length = GetWindowTextLengthW(field);
    if (length >= static_cast<int>(kTextBufferSize))
        length = static_cast<int>(kTextBufferSize) - 1;
    for (int i = 0; i < length; ++i)
        blanks[i] = L' ';
    blanks[length] = L'\0';
    SetWindowTextW(field, blanks);
    SetWindowTextW(field, L"");
    SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
}

// Derives the site password from the personal password in the field, and wipes the copy
// of the personal password at once.
void Recompute(HWND dialog, SitePasswordDialogState& state) {
    char personal[kTextBufferSize];
    ReadSecretField(dialog, IDC_PERSONAL_PASSWORD, personal, sizeof personal);
    DeriveSitePassword(state.type, personal, state.currentSiteName, state.sitePassword,
                       sizeof state.sitePassword);
    SecureWipe(personal, sizeof personal);
    CopyText(WatchState().chosenPassword, sizeof WatchState().chosenPassword, state.sitePassword);
    SetDlgItemTextA(dialog, IDC_SITE_PASSWORD, state.sitePassword);
    InvalidateRect(GetDlgItem(dialog, IDC_SITE_PASSWORD), nullptr, TRUE);
}

void SetSiteNameLabel(HWND dialog, int id, UINT prefixId, const char* name, UINT suffixId = 0) {
    char label[kTextBufferSize + 64] = {};
    LoadStringA(ResourceModule(), prefixId, label, sizeof label);
    AppendText(label, sizeof label, name);
    AppendText(label, sizeof label, ")");
    char suffix[64] = {};
    if (suffixId && LoadStringA(ResourceModule(), suffixId, suffix, sizeof suffix) > 0)
        AppendText(label, sizeof label, suffix);
    SetDlgItemTextA(dialog, id, label);
}

void ReadAnySiteName(HWND dialog, SitePasswordDialogState& state) {
    GetDlgItemTextA(dialog, IDC_ANY_SITE_NAME, state.names.any, sizeof state.names.any);
    state.currentSiteName = state.names.any;
}

void SelectSiteName(HWND dialog, SitePasswordDialogState& state, DWORD selection) {
    WriteSiteDword(state.host, kHostNameSelectionValue, selection);
    if (selection == kAnySiteName)
        ReadAnySiteName(dialog, state);
    else
        state.currentSiteName = CurrentSiteName(state.names, selection);
    Recompute(dialog, state);
}

void ShowSiteSettings(HWND dialog, bool show) {
    for (int id : kSiteSettingsControls)
        ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
    const SitePasswordDialogState* state = StateOf(dialog);
    ShowWindow(GetDlgItem(dialog, IDC_SHARED_NAME_WARNING),
               show && state && state->sharedBase ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_NOTES), show ? SW_HIDE : SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDC_NOTES_CLOSE), show ? SW_HIDE : SW_SHOW);
}

void SetMask(HWND dialog, int id, char mask) {
    HWND field = GetDlgItem(dialog, id);
    SendMessageW(field, EM_SETPASSWORDCHAR, static_cast<unsigned char>(mask), 0);
    InvalidateRect(field, nullptr, TRUE);
}

void OpenSupportForum(HWND dialog) {
    char url[kTextBufferSize] = {};
    if (LoadStringA(ResourceModule(), IDS_SUPPORT_FORUM_URL, url, sizeof url) > 0)
        ShellExecuteA(dialog, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

void Open(HWND dialog, SitePasswordDialogState& state) {
    const char* host = state.host;
    SendDlgItemMessageW(dialog, IDC_PERSONAL_PASSWORD, EM_LIMITTEXT, kTextMaxChars, 0);
    SendDlgItemMessageW(dialog, IDC_ANY_SITE_NAME, EM_LIMITTEXT, kTextMaxChars, 0);
    SendDlgItemMessageW(dialog, IDC_NOTES, EM_LIMITTEXT, kNotesMaxChars, 0);

    // A site whose base site name is shared says so; one that has never had a site name
    // chosen starts with its full name. A stored choice is always kept.
    state.sharedBase = IsBaseSiteNameShared(host);
    DWORD defaultSelection = kDefaultHostNameSelection;
    if (state.sharedBase && !SiteValueExists(host, kHostNameSelectionValue))
        defaultSelection = kFullSiteName;
    ShowWindow(GetDlgItem(dialog, IDC_SHARED_NAME_WARNING), state.sharedBase ? SW_SHOW : SW_HIDE);

    // Site names, with the any site name as stored.
    FormSiteNames(host, &state.names);
    SetSiteNameLabel(dialog, IDC_BASE_SITE, IDS_BASE_SITE_PREFIX, state.names.base,
                     state.sharedBase ? IDS_SHARED_BASE_SUFFIX : 0);
    SetSiteNameLabel(dialog, IDC_FULL_SITE, IDS_FULL_SITE_PREFIX, state.names.full);
    SetDlgItemTextA(dialog, IDC_ANY_SITE_NAME, state.names.any);

    // The selection; a stored value outside 0 to 2 checks nothing and uses the any name.
    DWORD selection = defaultSelection;
    ReadSiteDword(host, kHostNameSelectionValue, defaultSelection, &selection);
    CheckDlgButton(dialog, IDC_BASE_SITE, selection == kBaseSiteName ? BST_CHECKED : 0);
    CheckDlgButton(dialog, IDC_FULL_SITE, selection == kFullSiteName ? BST_CHECKED : 0);
    CheckDlgButton(dialog, IDC_ANY_SITE, selection == kAnySiteName ? BST_CHECKED : 0);
    state.currentSiteName = CurrentSiteName(state.names, selection);

    // The type; a stored value outside the list leaves the first entry selected and makes
    // every computation fail until the user picks an entry.
    DWORD algorithm = kDefaultAlgorithm;
    ReadSiteDword(host, kAlgorithmValue, kDefaultAlgorithm, &algorithm);
    state.type = static_cast<std::int32_t>(algorithm);
    HWND list = GetDlgItem(dialog, IDC_ENCRYPTION_TYPE);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kEncryptionTypeCount; ++i) {
        char text[128] = {};
        LoadStringA(ResourceModule(), IDS_ENCRYPTION_TYPE_FIRST + i, text, sizeof text);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    if (state.type >= None && state.type <= NumericOnly)
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(state.type), 0);

    state.ready = true;
    // Explicit: the version-6 edit control's own default mask is a black circle.
    SetMask(dialog, IDC_PERSONAL_PASSWORD, '*');
    SetMask(dialog, IDC_SITE_PASSWORD, 'S');
    Recompute(dialog, state);

    DWORD useSiteSpecific = kDefaultUseSibep;
    ReadSiteDword(host, kUseSibepValue, kDefaultUseSibep, &useSiteSpecific);
    CheckDlgButton(dialog, useSiteSpecific == 1 ? IDC_SITE_MODE : IDC_PERSONAL_MODE, BST_CHECKED);

    ReadSiteString(host, kNotesValue, kDefaultNotes, state.notes, kNotesMaxChars + 2);
    SetDlgItemTextA(dialog, IDC_NOTES, state.notes);

    DWORD showExplanation = 0;
    ReadRegDwordOr(HKEY_CURRENT_USER, kProductKey, kShowEncryptionWarningValue, &showExplanation,
                   0);
    if (showExplanation == 1)
        PasswordModeHelp(dialog, PasswordModeHelpForm::Automatic);

    ShowWindow(dialog, SW_SHOW);
    SetFocus(GetDlgItem(dialog, IDC_PERSONAL_PASSWORD));
    RepaintHint(dialog);
}

void Confirm(HWND dialog, SitePasswordDialogState& state) {
    PasswordWatchState& watch = WatchState();
    const char* host = state.host;
    ReadSecretField(dialog, IDC_SITE_PASSWORD, watch.chosenPassword, sizeof watch.chosenPassword);
    WriteSiteDword(host, kAlgorithmValue, static_cast<DWORD>(state.type));
    if (IsChecked(dialog, IDC_SITE_MODE)) {
        if (state.type > None) {
            WriteSiteDword(host, kProtectedValue, 1);
            watch.transmitNoticePending = 0;
        }
        WriteSiteDword(host, kUseSibepValue, 1);
    } else {
        ReadSecretField(dialog, IDC_PERSONAL_PASSWORD, watch.chosenPassword,
                        sizeof watch.chosenPassword);
        WriteSiteDword(host, kUseSibepValue, 0);
    }
    GetDlgItemTextA(dialog, IDC_NOTES, state.notes, kNotesMaxChars + 1);
    WriteSiteString(host, kNotesValue, state.notes);
    GetDlgItemTextA(dialog, IDC_ANY_SITE_NAME, state.names.any, sizeof state.names.any);
    WriteSiteString(host, kAnySiteNameValue, state.names.any);
    WriteSiteDword(host, kAlgorithmValue, static_cast<DWORD>(state.type));
    state.ready = false; // clearing the fields must not recompute ChosenPassword
    ClearSecretField(dialog, IDC_PERSONAL_PASSWORD);
    ClearSecretField(dialog, IDC_SITE_PASSWORD);
    EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, SitePasswordDialogState& state, int id, int code) {
    const bool clicked = code == BN_CLICKED; // also STN_CLICKED for the images
    switch (id) {
    case IDC_PERSONAL_PASSWORD:
        RepaintHint(dialog);
        if (code == EN_CHANGE)
            Recompute(dialog, state);
        break;
    case IDC_SHOW_PERSONAL:
        if (clicked) {
            SetMask(dialog, IDC_PERSONAL_PASSWORD, IsChecked(dialog, id) ? 0 : '*');
            SetFocus(GetDlgItem(dialog, IDC_PERSONAL_PASSWORD));
        }
        break;
    case IDC_SHOW_SITE:
        if (clicked) {
            SetMask(dialog, IDC_SITE_PASSWORD, IsChecked(dialog, id) ? 0 : 'S');
            Recompute(dialog, state);
        }
        break;
    case IDC_ENCRYPTION_TYPE:
        if (code == CBN_SELENDOK) {
            const LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
            if (selected >= 0 && selected < kEncryptionTypeCount)
                state.type = static_cast<std::int32_t>(selected);
            Recompute(dialog, state);
        }
        break;
    case IDC_BASE_SITE:
        if (clicked)
            SelectSiteName(dialog, state, kBaseSiteName);
        break;
    case IDC_FULL_SITE:
        if (clicked)
            SelectSiteName(dialog, state, kFullSiteName);
        break;
    case IDC_ANY_SITE:
        if (clicked)
            SelectSiteName(dialog, state, kAnySiteName);
        break;
    case IDC_ANY_SITE_NAME:
        // Editing the name makes it current (the radio buttons stay as they are); merely
        // passing the focus through the field does not, so the password shown keeps
        // matching the checked site name.
        if (code == EN_CHANGE) {
            ReadAnySiteName(dialog, state);
            Recompute(dialog, state);
        }
        break;
    case IDC_NOTES_OPEN:
        if (clicked)
            ShowSiteSettings(dialog, false);
        break;
    case IDC_NOTES_CLOSE:
        if (clicked)
            ShowSiteSettings(dialog, true);
        break;
    case IDC_MODE_HELP:
        if (clicked)
            PasswordModeHelp(dialog, PasswordModeHelpForm::Help);
        break;
    case IDC_PASSWORD_HINT:
        if (clicked)
            ShowWindow(GetDlgItem(dialog, IDC_PASSWORD_HINT), SW_HIDE);
        break;
    case IDC_HELP_LINK:
        if (clicked)
            OpenSupportForum(dialog);
        break;
    case IDOK:
        Confirm(dialog, state);
        break;
    default: // Escape (IDCANCEL) and everything else: OK is the only way out.
        break;
    }
}

INT_PTR CALLBACK SitePasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<SitePasswordDialogState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Open(dialog, *state);
        return FALSE; // the focus is already in the personal password field
    }
    case WM_COMMAND: {
        SitePasswordDialogState* state = StateOf(dialog);
        if (state && state->ready)
            OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

bool SitePasswordDialog(HWND owner, const char* siteHost) {
    SitePasswordDialogState state;
    CopyText(state.host, sizeof state.host, siteHost ? siteHost : "");
    const INT_PTR result =
        DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_SITE_PASSWORD), owner,
                        SitePasswordDialogProc, reinterpret_cast<LPARAM>(&state));
    SecureWipe(state.sitePassword, sizeof state.sitePassword);
    return result == 1;
}

} // namespace qv

/*
 * The General page's dialog logic. A table pairs each check box with its GeneralMembers field, so
 * loading, storing and the sound-choice rule all walk the same list, while the hotkey combo box is
 * translated through HotkeyListItem and HotkeyOfListItem. LoadControls pushes members into the
 * controls and StoreControls pulls them back. The Test button and the sound-file picker act on
 * members directly, so StoreCheckBoxes runs first wherever the current box states matter.
 */
#include "generalpage.h"

#include "blockedpopup.h"
#include "message.h"
#include "optionrules.h"
#include "options_resource.h"
#include "textbuf.h"

#include <commdlg.h>

#include <initializer_list>

namespace qv {
namespace {

// Pairs a control id with the GeneralMembers field it shows, as a pointer to member, so one loop
// serves every box.
struct CheckBox {
    int id;
    std::int32_t GeneralMembers::*member;
};

// The hotkey (a combo box) and soundFile (text) are not listed. A box added here is loaded and
// stored with no other change.
const CheckBox kCheckBoxes[] = {
    {IDC_ENABLE, &GeneralMembers::enable},
    {IDC_ENABLE_WHITE_LIST, &GeneralMembers::enableWhiteList},
    {IDC_ENABLE_HISTORY, &GeneralMembers::enableHistory},
    {IDC_ADD_TO_CONTEXT_MENU, &GeneralMembers::addToContextMenu},
    {IDC_SHOW_STATUS_MSG, &GeneralMembers::showStatusMsg},
    {IDC_BEEP, &GeneralMembers::beep},
    {IDC_PLAY_DEFAULT_SOUND, &GeneralMembers::playDefaultSound},
    {IDC_PLAY_SOUND_FILE, &GeneralMembers::playSoundFile},
};

// The Open dialog asks for a hook; it has nothing to do.
UINT_PTR CALLBACK NoHook(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

} // namespace

GeneralPage::GeneralPage(int startPage) : OptionsPage(kIndex, startPage, IDD_GENERAL_PAGE) {}

void GeneralPage::OnInitDialog() {
    HWND list = GetDlgItem(window(), IDC_HOTKEY_LIST);
    // CB_SETCURSEL below selects by index, so these three texts must end up at the positions
    // HotkeyListItem returns for Ctrl, Shift and disabled.
    for (UINT id : {IDS_HOTKEY_CTRL, IDS_HOTKEY_SHIFT, IDS_HOTKEY_DISABLED}) {
        char text[64] = {};
        LoadMessageText(id, text, sizeof text);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Any hotkey other than Ctrl or Shift selects the disabled item. For example, a stored hotkey
    // of 16 selects the Shift item.
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(HotkeyListItem(members.hotkey)), 0);
}

void GeneralPage::LoadControls() {
    for (const CheckBox& box : kCheckBoxes)
        SetCheck(box.id, members.*box.member);
}

void GeneralPage::StoreCheckBoxes() {
    // Every listed member is overwritten from its box, bringing the page's copy up to date before
    // anything reads it.
    for (const CheckBox& box : kCheckBoxes)
        members.*box.member = Checked(box.id);
}

void GeneralPage::StoreControls() {
    StoreCheckBoxes();
    // The list shows "(Disabled)" for any key but Ctrl and Shift, and what it shows is what
    // is kept.
    LRESULT item = SendDlgItemMessageA(window(), IDC_HOTKEY_LIST, CB_GETCURSEL, 0, 0);
    // With no selection, the hotkey loaded earlier is kept.
    if (item != CB_ERR)
        members.hotkey = HotkeyOfListItem(static_cast<int>(item));
}

void GeneralPage::OnCommand(int id, int code) {
    switch (id) {
    case IDC_HOTKEY_LIST:
        // The member follows the list while it changes, not only when the page is stored.
        if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
            LRESULT item = SendDlgItemMessageA(window(), IDC_HOTKEY_LIST, CB_GETCURSEL, 0, 0);
            if (item != CB_ERR)
                members.hotkey = HotkeyOfListItem(static_cast<int>(item));
        }
        break;
    case IDC_PLAY_SOUND_FILE:
    case IDC_PLAY_DEFAULT_SOUND:
        if (code == BN_CLICKED) {
            // Box states go into members first so that KeepOneSoundChoice sees the click just
            // made, and LoadControls then shows its result. For example, if both boxes are checked
            // after clicking the sound-file box, the default-sound box is cleared.
            StoreCheckBoxes();
            KeepOneSoundChoice(id == IDC_PLAY_SOUND_FILE, &members.playSoundFile,
                               &members.playDefaultSound);
            LoadControls();
        }
        break;
    case IDC_TEST:
        if (code == BN_CLICKED)
            TestNotification();
        break;
    case IDC_SOUND_FILE:
        if (code == BN_CLICKED)
            ChooseSoundFile();
        break;
    default:
        break;
    }
}

void GeneralPage::TestNotification() {
    StoreCheckBoxes();
    // What a blocked popup would do with the page's values; the status text stays until the
    // sheet closes and the saved text returns.
    SharedSettings settings = kInitialSettings;
    settings.showStatusMsg = members.showStatusMsg;
    settings.beep = members.beep;
    settings.playDefaultSound = members.playDefaultSound;
    settings.playSoundFile = members.playSoundFile;
    CopyText(settings.soundFile, sizeof settings.soundFile, members.soundFile,
             sizeof members.soundFile);
    NotifyBlocked(settings, members.statusWindow);
}

void GeneralPage::ChooseSoundFile() {
    char path[kSoundFileSize] = {};
    // A stored name too long for the dialog's buffer is cut to fit.
    CopyText(path, sizeof path, members.soundFile, sizeof members.soundFile);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window();
    dialog.lpstrFilter = "Sound Files (*.wav)\0*.wav\0All Files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    // nMaxFile counts characters, so the chosen path is held to kSoundFileSize - 1 characters plus
    // its terminator.
    dialog.nMaxFile = sizeof path;
    // OFN_ENABLEHOOK requires lpfnHook to be set, hence NoHook.
    dialog.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK;
    dialog.lpfnHook = NoHook;
    // On Cancel or failure the stored name stays as it was.
    if (GetOpenFileNameA(&dialog))
        CopyText(members.soundFile, sizeof members.soundFile, path, sizeof path);
}

} // namespace qv

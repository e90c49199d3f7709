/*
 * The Internet Explorer page shows ExplorerSettings::checked in its check boxes. kBoxIds is
 * ordered like the settings, so LoadControls and StoreControls copy by index. Restore Defaults
 * resets the members and reloads the boxes.
 */
#include "explorerpage.h"

#include "options_resource.h"

namespace qv {
namespace {

// The check box of each setting, in the settings' order.
const int kBoxIds[kExplorerSettingCount] = {
    IDC_BLOCK_VIDEOS,     IDC_BLOCK_BACKGROUND_SOUNDS, IDC_BLOCK_IMAGES,      IDC_EXPAND_ALT_TEXT,
    IDC_BLOCK_ANIMATIONS, IDC_DISABLE_SCRIPT_DEBUGGER, IDC_SHOW_PLACEHOLDERS,
};

} // namespace

ExplorerPage::ExplorerPage(int startPage) : OptionsPage(kIndex, startPage, IDD_EXPLORER_PAGE) {}

void ExplorerPage::LoadControls() {
    for (int i = 0; i < kExplorerSettingCount; ++i)
        SetCheck(kBoxIds[i], members.checked[i]);
}

void ExplorerPage::StoreControls() {
    for (int i = 0; i < kExplorerSettingCount; ++i)
        members.checked[i] = Checked(kBoxIds[i]);
}

void ExplorerPage::OnCommand(int id, int code) {
    if (id == IDC_RESTORE_DEFAULTS && code == BN_CLICKED) {
        // Only the page's members and boxes change here; the settings are written only after OK.
        members = DefaultExplorerSettings();
        LoadControls();
    }
}

} // namespace qv

/*
 * The Advanced page keeps four check boxes and a hot key in AdvancedMembers. A table of control
 * ids and member pointers lets LoadControls and StoreControls loop over the boxes. The hot key is
 * handled apart: it is set in OnInitDialog and read back in StoreControls.
 */
#include "advancedpage.h"

#include "options_resource.h"

namespace qv {
namespace {

struct CheckBox {
    int id;
    std::int32_t AdvancedMembers::*member;
};

// To add a box, add one row here and one field to AdvancedMembers; the loops need no change.
const CheckBox kCheckBoxes[] = {
    {IDC_BLOCK_FLASH, &AdvancedMembers::blockFlash},
    {IDC_AUTO_BLOCK_IMAGES, &AdvancedMembers::blockImages},
    {IDC_BLOCK_UNCACHED_IMAGES, &AdvancedMembers::blockUncachedImages},
    {IDC_BLOCK_RESIZE, &AdvancedMembers::blockResize},
};

} // namespace

AdvancedPage::AdvancedPage(int startPage) : OptionsPage(kIndex, startPage, IDD_ADVANCED_PAGE) {}

void AdvancedPage::OnInitDialog() {
    // The control holds 16 bits: virtual-key code and modifier flags.
    SendDlgItemMessageA(window(), IDC_ANIMATION_HOTKEY, HKM_SETHOTKEY,
                        static_cast<WPARAM>(members.blockAnimHotkey & 0xFFFF), 0);
}

void AdvancedPage::LoadControls() {
    for (const CheckBox& box : kCheckBoxes)
        SetCheck(box.id, members.*box.member);
}

void AdvancedPage::StoreControls() {
    for (const CheckBox& box : kCheckBoxes)
        members.*box.member = Checked(box.id);
    // HKM_GETHOTKEY puts the virtual-key code in the low byte and the modifier flags in the next
    // byte. The mask keeps exactly those 16 bits, matching what OnInitDialog sets.
    members.blockAnimHotkey = static_cast<std::int32_t>(
        SendDlgItemMessageA(window(), IDC_ANIMATION_HOTKEY, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
}

} // namespace qv

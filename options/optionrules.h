// The rules of the options sheet that need no window: the hotkey list, the check-box states,
// the two sound boxes, where the sheet goes on the screen, and the browser's own settings
// that the Internet Explorer page edits. Portable; the pages (optionspage.h and the page
// classes) apply them to their controls.
#pragma once

#include <cstdint>

namespace qv {

// The hotkey list's items, in list order.
enum HotkeyItem : int { kHotkeyItemCtrl = 0, kHotkeyItemShift = 1, kHotkeyItemDisabled = 2 };

// The item showing the stored hotkey: Ctrl (17), Shift (16), anything else "(Disabled)".
int HotkeyListItem(std::int32_t hotkey);
// The hotkey an item stands for; an unknown item is "(Disabled)" (-1).
std::int32_t HotkeyOfListItem(int item);

// A check-box member as loaded from a setting: 1 for any non-zero value, else 0.
inline std::int32_t CheckMember(std::int32_t setting) {
    return setting ? 1 : 0;
}
// The button state shown for a member: 0, 1 or 2 as they are, anything else unchecked.
int ShownCheckState(std::int32_t member);

// After one of the two sound boxes was clicked: both may be off, never both on, and the box
// just clicked wins.
void KeepOneSoundChoice(bool soundFileClicked, std::int32_t* playSoundFile,
                        std::int32_t* playDefaultSound);

struct ScreenRect {
    long left, top, right, bottom;
};
struct ScreenPoint {
    long x, y;
};
// Top-left corner that centres `window` over `over`, moved as little as needed to keep it
// inside `workArea` (its top-left corner wins when the window is larger).
ScreenPoint CenteredPosition(const ScreenRect& window, const ScreenRect& over,
                             const ScreenRect& workArea);

// The seven browser settings of the Internet Explorer page, in the order they are read and
// written (the order of their change bits).
enum ExplorerSetting : int {
    kBlockVideos,
    kBlockBackgroundSounds,
    kBlockImages,
    kExpandAltText,
    kBlockAnimations,
    kDisableScriptDebugger,
    kShowPlaceholders, // the one number; the others are "yes"/"no" texts
    kExplorerSettingCount
};

struct ExplorerValue {
    const char* name;    // the registry value
    std::uint32_t bit;   // its change bit
    bool checkedWhenYes; // the box shows the value as it is (else inverted)
};
const ExplorerValue& ExplorerValueOf(int setting);

// The page's members: check states, 0 or 1.
struct ExplorerSettings {
    std::int32_t checked[kExplorerSettingCount];
};
// What the page shows before anything is read, and after "Restore Defaults": all boxes off
// except "Disable script debugger".
ExplorerSettings DefaultExplorerSettings();

// Whether `text` is "yes" in any letter case.
bool IsYes(const char* text);
// The member for a stored text of a "yes"/"no" setting.
std::int32_t CheckedFromText(int setting, const char* text);
// The text stored for a member of a "yes"/"no" setting: a box counts as checked only at 1.
const char* TextFromChecked(int setting, std::int32_t checked);
// The change bits of all members that are non-zero.
std::uint32_t ExplorerMask(const ExplorerSettings& settings);

} // namespace qv

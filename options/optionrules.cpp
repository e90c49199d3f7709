/*
 * Rules shared by the option pages, with no windows involved. They map the hotkey between
 * virtual-key codes and combo-box items, bound check states, keep the two sound choices exclusive,
 * and centre a window within a work area. They also convert the seven browser settings between
 * "yes"/"no" text and checked states through kExplorerValues, whose bits form the change mask.
 */
#include "optionrules.h"

namespace qv {
namespace {

constexpr std::int32_t kVkControl = 17;
constexpr std::int32_t kVkShift = 16;

// Each entry holds a registry value name, its change bit, and whether "yes" means checked. The
// table is indexed by setting number, so its order must match constants such as
// kDisableScriptDebugger.
const ExplorerValue kExplorerValues[kExplorerSettingCount] = {
    {"Display Inline Videos", 0x01, false},  {"Play_Background_Sounds", 0x02, false},
    {"Display Inline Images", 0x04, false},  {"Expand Alt Text", 0x08, true},
    {"Play_Animations", 0x10, false},        {"Disable Script Debugger", 0x20, true},
    {"Show image placeholders", 0x40, true},
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// For example, position 900, size 200, low 0 and high 1000 gives 800. When size exceeds the range,
// the low edge wins.
long Clamp(long position, long size, long low, long high) {
    if (position + size > high)
        position = high - size;
    if (position < low)
        position = low;
    return position;
}

} // namespace

int HotkeyListItem(std::int32_t hotkey) {
    if (hotkey == kVkControl)
        return kHotkeyItemCtrl;
    if (hotkey == kVkShift)
        return kHotkeyItemShift;
    return kHotkeyItemDisabled;
}

std::int32_t HotkeyOfListItem(int item) {
    switch (item) {
    case kHotkeyItemCtrl:
        return kVkControl;
    case kHotkeyItemShift:
        return kVkShift;
    default:
        // The disabled item and any unknown index give -1, which HotkeyListItem maps back to the
        // disabled item.
        return -1;
    }
}

int ShownCheckState(std::int32_t member) {
    // Values 0, 1 and 2 are unchecked, checked and indeterminate; any other stored value is shown
    // unchecked.
    return member >= 0 && member <= 2 ? static_cast<int>(member) : 0;
}

void KeepOneSoundChoice(bool soundFileClicked, std::int32_t* playSoundFile,
                        std::int32_t* playDefaultSound) {
    // Only when both are on does the one just clicked win; otherwise both are left as they are.
    if (*playSoundFile == 1 && *playDefaultSound == 1) {
        if (soundFileClicked)
            *playDefaultSound = 0;
        else
            *playSoundFile = 0;
    }
}

ScreenPoint CenteredPosition(const ScreenRect& window, const ScreenRect& over,
                             const ScreenRect& workArea) {
    long width = window.right - window.left;
    long height = window.bottom - window.top;
    long x = over.left + ((over.right - over.left) - width) / 2;
    long y = over.top + ((over.bottom - over.top) - height) / 2;
    return {Clamp(x, width, workArea.left, workArea.right),
            Clamp(y, height, workArea.top, workArea.bottom)};
}

const ExplorerValue& ExplorerValueOf(int setting) {
    // An index out of range falls back to entry 0 rather than reading outside the table.
    if (setting < 0 || setting >= kExplorerSettingCount)
        setting = 0;
    return kExplorerValues[setting];
}

ExplorerSettings DefaultExplorerSettings() {
    ExplorerSettings settings = {};
    settings.checked[kDisableScriptDebugger] = 1;
    return settings;
}

bool IsYes(const char* text) {
    if (!text)
        return false;
    const char yes[] = "yes";
    // Compares four characters including the terminator, without regard to case: "YES" matches,
    // while "ye" and "yes!" do not. It stops at the first mismatch, so it never reads past a
    // shorter text's terminator.
    for (int i = 0; i < 4; ++i) {
        if (Lower(text[i]) != yes[i])
            return false;
        if (text[i] == '\0')
            return true;
    }
    return false;
}

std::int32_t CheckedFromText(int setting, const char* text) {
    bool yes = IsYes(text);
    // For example, "yes" checks "Expand Alt Text" but leaves "Display Inline Images" unchecked.
    return (ExplorerValueOf(setting).checkedWhenYes ? yes : !yes) ? 1 : 0;
}

const char* TextFromChecked(int setting, std::int32_t checked) {
    // Only exactly 1 counts as checked here, whereas ExplorerMask treats any nonzero value as
    // checked.
    bool yes = ExplorerValueOf(setting).checkedWhenYes ? checked == 1 : checked != 1;
    return yes ? "yes" : "no";
}

std::uint32_t ExplorerMask(const ExplorerSettings& settings) {
    std::uint32_t mask = 0;
    for (int i = 0; i < kExplorerSettingCount; ++i)
        if (settings.checked[i])
            mask |= kExplorerValues[i].bit;
    return mask;
}

} // namespace qv

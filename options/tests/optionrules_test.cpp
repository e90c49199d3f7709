/*
 * Table-driven cases for the rules behind the options sheet. They cover mapping the suspend hotkey
 * to and from its list item, the stored and shown check-box states, keeping the two sound boxes
 * from both being on, and placing the sheet over its owner inside the work area. They also cover
 * the browser settings' registry names, bits, yes/no texts and combined mask.
 */
#include "optionrules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

TEST(HotkeyList, ShowsCtrlShiftAndDisabledForEverythingElse) {
    struct Case {
        std::int32_t hotkey;
        int item;
    } cases[] = {{17, 0}, {16, 1}, {-1, 2}, {0, 2}, {18, 2}, {5, 2}, {0x7FFFFFFF, 2}};
    // Only 17 and 16 have items of their own; 0, 18, 5, INT32 max and every other value fall on
    // item 2.
    for (const Case& c : cases)
        EXPECT_EQ(HotkeyListItem(c.hotkey), c.item) << c.hotkey;
    EXPECT_EQ(HotkeyOfListItem(0), 17);
    EXPECT_EQ(HotkeyOfListItem(1), 16);
    EXPECT_EQ(HotkeyOfListItem(2), -1);
    // A list with nothing selected reports -1, which maps to disabled just like item 2.
    EXPECT_EQ(HotkeyOfListItem(-1), -1); // no selection
}

TEST(CheckBoxes, OutOfRangeMembersShowUnchecked) {
    // Any non-zero member becomes 1, so 7 and -1 both show as on.
    EXPECT_EQ(CheckMember(0), 0);
    EXPECT_EQ(CheckMember(7), 1);
    EXPECT_EQ(CheckMember(-1), 1);
    struct Case {
        std::int32_t member;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {0x7FFFFFFF, 0}};
    // ShownCheckState passes 0, 1 and 2 through; 3, -1 and INT32 max show as unchecked.
    for (const Case& c : cases)
        EXPECT_EQ(ShownCheckState(c.member), c.shown) << c.member;
}

TEST(SoundBoxes, NeverBothOnAndTheClickedOneWins) {
    struct Case {
        bool fileClicked;
        std::int32_t file, builtIn;
        std::int32_t fileAfter, builtInAfter;
    } cases[] = {
        {true, 1, 1, 1, 0},  {false, 1, 1, 0, 1}, {true, 0, 1, 0, 1},
        {false, 1, 0, 1, 0}, {true, 0, 0, 0, 0},  {false, 0, 0, 0, 0},
    };
    // If both boxes are on, the one just clicked keeps its state and the other is cleared: {false,
    // 1, 1} gives file 0, built-in 1. If only one is on, or neither, nothing changes: {true, 0, 1}
    // stays 0, 1.
    for (const Case& c : cases) {
        std::int32_t file = c.file, builtIn = c.builtIn;
        KeepOneSoundChoice(c.fileClicked, &file, &builtIn);
        EXPECT_EQ(file, c.fileAfter);
        EXPECT_EQ(builtIn, c.builtInAfter);
    }
}

TEST(Centring, CentresOverTheOwnerAndStaysInsideTheWorkArea) {
    const ScreenRect work = {0, 0, 1024, 738};
    const ScreenRect sheet = {0, 0, 400, 300}; // only its size counts
    struct Case {
        ScreenRect over;
        long x, y;
    } cases[] = {
        {{100, 100, 700, 500}, 200, 150},  // inside
        {{0, 0, 1024, 738}, 312, 219},     // the work area itself
        {{-300, -300, 100, 100}, 0, 0},    // owner off the top left
        {{900, 600, 1300, 900}, 624, 438}, // owner off the bottom right
        {{500, 100, 540, 140}, 320, 0},    // small owner near the top
    };
    // The position is the owner's centre minus half the sheet, then clamped into the work area.
    // For example, owner {100,100,700,500} has centre (400,300), giving (200,150). Owner
    // {900,600,1300,900} gives (900,600), which is pulled back to (1024-400, 738-300) = (624,438).
    for (const Case& c : cases) {
        ScreenPoint at = CenteredPosition(sheet, c.over, work);
        EXPECT_EQ(at.x, c.x) << c.over.left;
        EXPECT_EQ(at.y, c.y) << c.over.top;
    }
    // Larger than the work area: its top-left corner stays visible.
    ScreenPoint at = CenteredPosition({0, 0, 2000, 1000}, work, work);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
}

TEST(ExplorerValues, NamesBitsAndOrder) {
    struct Expected {
        const char* name;
        std::uint32_t bit;
    } expected[] = {
        {"Display Inline Videos", 0x01},   {"Play_Background_Sounds", 0x02},
        {"Display Inline Images", 0x04},   {"Expand Alt Text", 0x08},
        {"Play_Animations", 0x10},         {"Disable Script Debugger", 0x20},
        {"Show image placeholders", 0x40},
    };
    // ExplorerValueOf is looked up by index, so the order of the settings matters as much as their
    // names; the bits run from 0x01 to 0x40 in turn.
    for (int i = 0; i < kExplorerSettingCount; ++i) {
        EXPECT_STREQ(ExplorerValueOf(i).name, expected[i].name);
        EXPECT_EQ(ExplorerValueOf(i).bit, expected[i].bit);
    }
}

TEST(ExplorerValues, StoredTextsShowAndWriteBack) {
    // "Block ..." boxes are checked for anything but "yes"; the alt text and the script
    // debugger boxes only for "yes", in any letter case.
    struct Case {
        int setting;
        const char* text;
        std::int32_t checked;
    } cases[] = {
        {kBlockVideos, "YES", 0},
        {kBlockVideos, "no", 1},
        {kBlockVideos, "No", 1},
        {kBlockVideos, "abc", 1},
        {kBlockVideos, "", 1},
        {kBlockBackgroundSounds, "yes", 0},
        {kBlockImages, "yEs", 0},
        {kBlockAnimations, "ye", 1},
        {kExpandAltText, "Yes", 1},
        {kExpandAltText, "no", 0},
        {kDisableScriptDebugger, "yes", 1},
        {kDisableScriptDebugger, "yess", 0},
    };
    // Case only matters for "yes": "yEs" counts, while "ye", "yess" and an empty text do not.
    for (const Case& c : cases)
        EXPECT_EQ(CheckedFromText(c.setting, c.text), c.checked) << c.setting << c.text;

    EXPECT_STREQ(TextFromChecked(kBlockVideos, 1), "no");
    EXPECT_STREQ(TextFromChecked(kBlockVideos, 0), "yes");
    EXPECT_STREQ(TextFromChecked(kBlockVideos, 2), "yes"); // checked only at exactly 1
    EXPECT_STREQ(TextFromChecked(kExpandAltText, 1), "yes");
    EXPECT_STREQ(TextFromChecked(kDisableScriptDebugger, 0), "no");
    EXPECT_FALSE(IsYes(nullptr));
}

TEST(ExplorerValues, DefaultsAndMask) {
    ExplorerSettings settings = DefaultExplorerSettings();
    // By default only the script debugger box is checked, so the mask is its bit 0x20.
    EXPECT_EQ(ExplorerMask(settings), 0x20u);
    for (int i = 0; i < kExplorerSettingCount; ++i)
        settings.checked[i] = 1;
    EXPECT_EQ(ExplorerMask(settings), 0x7Fu);
    settings = {};
    settings.checked[kShowPlaceholders] = 1;
    settings.checked[kBlockVideos] = 1;
    // The mask ORs the bit of each checked box: placeholders 0x40 with videos 0x01 gives 0x41.
    EXPECT_EQ(ExplorerMask(settings), 0x41u);
}

} // namespace
} // namespace qv

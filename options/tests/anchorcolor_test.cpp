/*
 * Checks ParseAnchorColor against well-formed and malformed "red,green,blue" texts. On success
 * each channel is its number modulo 256, and on failure the LinkRgb keeps the values it had.
 */
#include "anchorcolor.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct ColorCase {
    std::string text;
    bool parsed;
    int red, green, blue;
};

TEST(AnchorColor, ParsesThreeNumbersOrKeepsTheDefault) {
    // The std::string(text, length) cases carry an embedded NUL. Text after it is ignored when
    // three numbers come before it, and it cuts "1,2" short when they do not.
    const ColorCase cases[] = {
        {"0,128,0", true, 0, 128, 0},
        {"255,255,255", true, 255, 255, 255},
        {" 12 , 34 ,56 ", true, 12, 34, 56},
        // Each number modulo 256, however long.
        {"256,300,511", true, 0, 44, 255},
        {"99999999999999999999,1,2", true, 255, 1, 2}, // 10^20 - 1 = 255 modulo 256
        {std::string("1,2,3\0garbage", 13), true, 1, 2, 3},
        // Malformed: the default stays.
        {"0,128", false, 0, 0, 0},
        {"0,128,", false, 0, 0, 0},
        {",128,0", false, 0, 0, 0},
        {"0,,0", false, 0, 0, 0},
        {"1,2,3,4", false, 0, 0, 0},
        {"-1,0,0", false, 0, 0, 0},
        {"0x10,0,0", false, 0, 0, 0},
        {"1 2,3,4", false, 0, 0, 0},
        {"blue", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {std::string("1,2\0,3", 6), false, 0, 0, 0},
    };
    for (const ColorCase& c : cases) {
        // The channels are seeded with 7, 8 and 9 rather than zeros, so a failed parse that still
        // wrote a channel shows up.
        LinkRgb rgb = {7, 8, 9};
        EXPECT_EQ(ParseAnchorColor(c.text, &rgb), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(rgb.red, c.red) << c.text;
            EXPECT_EQ(rgb.green, c.green) << c.text;
            EXPECT_EQ(rgb.blue, c.blue) << c.text;
        } else {
            EXPECT_EQ(rgb.red, 7) << c.text;
            EXPECT_EQ(rgb.green, 8) << c.text;
            EXPECT_EQ(rgb.blue, 9) << c.text;
        }
    }
}

} // namespace
} // namespace qv

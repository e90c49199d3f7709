/*
 * Checks that CodePageFromLocaleText accepts only nonzero decimal digits below 65536 and returns
 * its third argument for anything else.
 */
#include "codepage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

TEST(CodePageFromLocaleText, NonZeroDecimalNumbersOnly) {
    struct {
        const char* text;
        unsigned want;
    } const cases[] = {
        {"1252", 1252}, {"1251", 1251}, {"932", 932}, {"65001", 65001},
        {"0", 7},       {"", 7},        {"00", 7},    {"12a", 7},
        {"-1", 7},      {" 1252", 7},   {"65536", 7}, {"4294967297", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, CodePageFromLocaleText(c.text, std::strlen(c.text) + 1, 7)) << c.text;
    EXPECT_EQ(7u, CodePageFromLocaleText(nullptr, 8, 7));
}

TEST(CodePageFromLocaleText, ReadsNoFurtherThanItsSize) {
    const char unterminated[4] = {'1', '2', '5', '1'};
    EXPECT_EQ(1251u, CodePageFromLocaleText(unterminated, sizeof unterminated, 7));
    // With size 3 only "125" is read, though the fourth byte is also a digit.
    EXPECT_EQ(125u, CodePageFromLocaleText(unterminated, 3, 7));
    // Size zero reads nothing and gives the fallback.
    EXPECT_EQ(7u, CodePageFromLocaleText(unterminated, 0, 7));
}

} // namespace
} // namespace qv

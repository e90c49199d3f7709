/*
 * Checks the bounded text helpers on small stack buffers. CopyText and AppendText must cut text to
 * fit the buffer, always leave a terminator, and return false when they cut. The case helpers may
 * change only the letters A to Z.
 */
#include "textbuf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

TEST(TextBuf, CopyTruncatesAndTerminates) {
    char dst[6];
    std::memset(dst, '#', sizeof dst);
    EXPECT_FALSE(CopyText(dst, sizeof dst, "abcdefgh"));
    EXPECT_STREQ("abcde", dst);
    EXPECT_TRUE(CopyText(dst, sizeof dst, "abc"));
    EXPECT_STREQ("abc", dst);
    // A source without terminator is read only up to its limit.
    const char raw[4] = {'w', 'x', 'y', 'z'};
    EXPECT_TRUE(CopyText(dst, sizeof dst, raw, sizeof raw));
    EXPECT_STREQ("wxyz", dst);
    EXPECT_TRUE(CopyText(dst, sizeof dst, nullptr));
    EXPECT_STREQ("", dst);
}

TEST(TextBuf, AppendNeverRunsPastTheBuffer) {
    char dst[8] = "abc";
    EXPECT_TRUE(AppendText(dst, sizeof dst, "de"));
    EXPECT_STREQ("abcde", dst);
    // After "abcde" only 3 of the 8 bytes are left, which is room for "fg" and the terminator, so
    // "hij" is dropped and the call returns false.
    EXPECT_FALSE(AppendText(dst, sizeof dst, "fghij"));
    EXPECT_STREQ("abcdefg", dst);
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    // BoundedLength finds no terminator in the 4 bytes, so the last byte becomes one, which leaves
    // "abc", and nothing is appended.
    EXPECT_FALSE(AppendText(unterminated, sizeof unterminated, "x"));
    EXPECT_STREQ("abc", unterminated);
}

TEST(TextBuf, CaseHelpersTouchAsciiLettersOnly) {
    char text[] = "JavaScript:\xC4Z";
    LowerAscii(text);
    EXPECT_STREQ("javascript:\xC4z", text);
    EXPECT_TRUE(StartsWithNoCase("JaVaScRiPt:void(0)", "javascript:"));
    EXPECT_FALSE(StartsWithNoCase("java", "javascript:"));
    EXPECT_FALSE(StartsWithNoCase(nullptr, "a"));
}

} // namespace
} // namespace qv

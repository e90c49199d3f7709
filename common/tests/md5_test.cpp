/*
 * Checks Md5 against known digests of the empty text, one letter, three letters and eighty digits.
 */
#include "md5digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qv {
namespace {

std::string Hex(const std::string& text) {
    std::uint8_t d[kMd5Size];
    EXPECT_TRUE(Md5(text.data(), text.size(), d));
    std::string out;
    // Holds two hex digits and a terminator. Each byte appends two lowercase digits, so the whole
    // digest gives 32.
    char b[3];
    for (auto byte : d) {
        std::snprintf(b, sizeof b, "%02x", byte);
        out += b;
    }
    return out;
}

TEST(Md5, Rfc1321Vectors) {
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(""));
    EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", Hex("a"));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex("abc"));
    EXPECT_EQ(
        "57edf4a22be3c955ac49da2e2107b67a",
        Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"));
}

} // namespace
} // namespace qv

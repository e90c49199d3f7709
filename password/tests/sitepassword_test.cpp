/*
 * Tests pin the site-password derivation: fixed vectors for each of the five types, the hex form
 * of a digest's two halves, the output shape over many inputs, and refusal of bad types or small
 * buffers without writing any output. Type 0 hands back the personal password unchanged; types 1
 * to 4 give SitePasswordLength(type) characters.
 */
#include "sitepassword.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

// expected is indexed by type; a null entry skips that type.
struct Golden {
    const char* personal;
    const char* site;
    const char* expected[5]; // types 0 to 4
};

// Pinned forever: a change of the character table or of the derivation changes every
// user's site passwords. Computed independently of this code from the published algorithm.
const Golden kGolden[] = {
    // md5("secret") read as two little-endian halves: F0E0D0EC9422BE5E and 69EEA6D29076AB8E,
    // both 16 hex digits (the short half is the "pw6" vector below).
    {"secret",
     "example.com",
     {"secret", "AmNcz2D4", "AHR3zNHw0OmG", "AOr9dFu0Lb2fz5tb", "18748150"}},
    {"", "", {"", "tJYPfjAR", "tu3yfTCt05EO", "t5VzfOxvlJjJaUj9", "35869539"}},
    // The personal-password part always comes first.
    {"example.com",
     "secret",
     {"example.com", "QHb7FhYe", "Q03KFtonzDr6", "QDJBF6YAYKuSoU7N", "95429626"}},
    {"correct horse battery staple",
     "mail.example.com",
     {"correct horse battery staple", "v7UEJPmz", "vMtzJDFw3uOV", "vu27JVn0c0ozuuUo", "94274650"}},
    {"P\xe4ssw\xf6rd",
     "co.uk",
     {"P\xe4ssw\xf6rd", "uumLHJ9l", "uODrHoigLSxI", "uSjFHID2tDfRJm1D", "33856222"}},
    // LO(md5("pw6")) is DDE406EEA5953A2: 15 digits.
    {"pw6", "example.com", {"pw6", "UvkRHSPa", "Uu3QHd5g1kkw", "UkvKHwMJqwdCz4Ns", "19209104"}},
    // The first candidate of types 1 to 3 is the digit 5 and becomes "A".
    {"d11", "example.com", {"d11", "AYzmQUYy", "A3fLQhFtdbSL", "AbKLQLEXUNHBKpau", nullptr}},
};

TEST(DeriveSitePassword, MatchesGoldenVectorsForEveryType) {
    for (const Golden& g : kGolden) {
        for (int type = 0; type <= 4; ++type) {
            if (!g.expected[type])
                continue;
            char out[1024];
            ASSERT_TRUE(DeriveSitePassword(type, g.personal, g.site, out, sizeof out));
            EXPECT_STREQ(g.expected[type], out)
                << g.personal << " / " << g.site << " type " << type;
        }
    }
}

// Each 8-byte half is read as a little-endian number and printed in upper-case hex without leading
// zeros, and the halves are joined: bytes 01 to EF give EFCDAB8967452301.
TEST(DeriveSitePassword, DigestHalvesPrintLittleEndianWithoutLeadingZeros) {
    std::uint8_t d[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    char hex[33];
    EXPECT_EQ(32u, DigestHalvesHex(d, hex));
    EXPECT_STREQ("EFCDAB89674523011032547698BADCFE", hex);
    // Zeroing bytes 6 and 7 makes the first half 0000AB8967452301, printed as AB8967452301, so the
    // length falls from 32 to 28.
    d[6] = d[7] = 0;
    EXPECT_EQ(28u, DigestHalvesHex(d, hex));
    EXPECT_STREQ("AB89674523011032547698BADCFE", hex);
    // Each zero half prints as a single 0.
    std::uint8_t zero[16] = {};
    EXPECT_EQ(2u, DigestHalvesHex(zero, hex));
    EXPECT_STREQ("00", hex);
}

TEST(DeriveSitePassword, OutputShapeHoldsForManyInputs) {
    for (int n = 0; n < 300; ++n) {
        // Multiplying by 7919 gives 300 distinct personal passwords.
        std::string personal = "p" + std::to_string(n * 7919);
        for (int type = 1; type <= 4; ++type) {
            char out[1024];
            ASSERT_TRUE(DeriveSitePassword(type, personal.c_str(), "example.org", out, sizeof out));
            ASSERT_EQ(SitePasswordLength(type), std::strlen(out));
            for (std::size_t i = 0; out[i]; ++i) {
                char c = out[i];
                bool digit = c >= '0' && c <= '9';
                bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                // The numeric type must give only digits; the others give letters and digits,
                // never a digit first.
                if (type == NumericOnly)
                    ASSERT_TRUE(digit) << out;
                else
                    ASSERT_TRUE(letter || (digit && i > 0)) << out;
            }
        }
    }
}

// Every case here must be refused, and the output buffer must stay all '#', so each refusal
// happens before any byte is written.
TEST(DeriveSitePassword, RefusesBadTypeAndSmallCapacityWithoutTouchingOutput) {
    struct Case {
        int type;
        const char* personal;
        std::uint32_t capacity;
    } cases[] = {
        {5, "secret", 1024}, {-1, "secret", 1024}, {0x7fffffff, "secret", 1024},
        {1, "secret", 16},   {3, "secret", 0},     {0, "secret", 6},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, '#', sizeof out);
        EXPECT_FALSE(DeriveSitePassword(c.type, c.personal, "example.com", out, c.capacity))
            << "type " << c.type << " capacity " << c.capacity;
        for (char ch : out)
            ASSERT_EQ('#', ch);
    }
}

TEST(DeriveSitePassword, ExactCapacitiesAreEnough) {
    char out[64];
    std::memset(out, '#', sizeof out);
    // 17 bytes, 16 characters plus the terminator, is exactly enough for type 3, as 7 is for type
    // 0 with "secret".
    ASSERT_TRUE(DeriveSitePassword(3, "secret", "example.com", out, 17));
    EXPECT_STREQ("AOr9dFu0Lb2fz5tb", out);
    EXPECT_EQ('#', out[17]); // the clearing stays inside the stated capacity
    ASSERT_TRUE(DeriveSitePassword(0, "secret", "example.com", out, 7));
    EXPECT_STREQ("secret", out);
}

TEST(DeriveSitePassword, LongInputsOfAnyBytes) {
    // Bytes 1 to 255 repeat with no zero, so each 1023-byte string ends only at its terminator,
    // and type 0 must return the personal text whole.
    std::string personal(1023, '\0'), site(1023, '\0');
    for (std::size_t i = 0; i < 1023; ++i) {
        personal[i] = static_cast<char>(1 + i % 255);
        site[i] = static_cast<char>(255 - i % 255);
    }
    for (int type = 0; type <= 4; ++type) {
        char out[1024];
        ASSERT_TRUE(DeriveSitePassword(type, personal.c_str(), site.c_str(), out, sizeof out));
        if (type == 0)
            EXPECT_EQ(personal, out);
        else
            EXPECT_EQ(SitePasswordLength(type), std::strlen(out));
    }
}

} // namespace
} // namespace qv

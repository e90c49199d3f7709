/*
 * Tests the per-host settings that the site settings code keeps under the current user's registry
 * key. Each test starts and ends with the product key tree deleted, so values from one test never
 * reach another. The helper readers go around the code under test and read the stored registry
 * values directly, so each test can check both what the API returns and what it persisted.
 */
#include "sitesettings.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

class SiteSettingsTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kProductKeyForTests); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kProductKeyForTests); }

    static std::string StoredString(const char* key, const char* name) {
        char buf[8192] = {};
        // The size leaves the last byte of the zeroed buffer untouched, so the string stays
        // terminated even when the stored value fills the space.
        DWORD size = sizeof buf - 1, type = 0;
        // Any failed read maps to "<missing>", so an absent value can be compared like any other
        // string.
        if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type, buf, &size) != 0)
            return "<missing>";
        return buf;
    }
    static DWORD StoredDword(const char* key, const char* name) {
        // The marker stays in v when the read fails, so a missing value cannot pass for a stored
        // zero.
        DWORD v = 0xDEAD, size = sizeof v;
        RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &v, &size);
        return v;
    }
    static constexpr const char* kProductKeyForTests = "Software\\Velmondi\\Quorvane";
};

TEST_F(SiteSettingsTest, FirstReadsCreateTheSiteKeyWithDefaults) {
    const char* host = "Mail.Example.COM";
    SiteNames names;
    ASSERT_TRUE(FormSiteNames(host, &names));
    EXPECT_STREQ("example.com", names.base);
    EXPECT_STREQ("mail.example.com", names.full);
    EXPECT_STREQ("Mail.Example.COM", names.any);

    // Seeding with 9 shows that each read really overwrote its output with the default.
    DWORD selection = 9, algorithm = 9, sibep = 9, prot = 9;
    char notes[kNotesBufferSize];
    ReadSiteDword(host, kHostNameSelectionValue, kDefaultHostNameSelection, &selection);
    ReadSiteDword(host, kAlgorithmValue, kDefaultAlgorithm, &algorithm);
    ReadSiteDword(host, kUseSibepValue, kDefaultUseSibep, &sibep);
    ReadSiteDword(host, kProtectedValue, kDefaultProtected, &prot);
    ReadSiteString(host, kNotesValue, kDefaultNotes, notes, sizeof notes);
    EXPECT_EQ(0u, selection);
    EXPECT_EQ(3u, algorithm);
    EXPECT_EQ(0u, sibep);
    EXPECT_EQ(0u, prot);
    EXPECT_STREQ(kDefaultNotes, notes);

    // The subkey uses the host exactly as given, with its capitals, not the lowercased full name.
    const char* key = "Software\\Velmondi\\Quorvane\\Mail.Example.COM";
    EXPECT_EQ("Mail.Example.COM", StoredString(key, "AnySiteName"));
    EXPECT_EQ(3u, StoredDword(key, "Algorithm"));
    EXPECT_EQ(0u, StoredDword(key, "HostNameSelection"));
    EXPECT_EQ(0u, StoredDword(key, "UseSIBEP"));
    EXPECT_EQ(0u, StoredDword(key, "Protected"));
    EXPECT_EQ(kDefaultNotes, StoredString(key, "Notes"));
}

TEST_F(SiteSettingsTest, StoredValuesWinOverDefaults) {
    const char* host = "shop.example.com";
    ASSERT_TRUE(WriteSiteDword(host, kAlgorithmValue, 1));
    ASSERT_TRUE(WriteSiteString(host, kAnySiteNameValue, "my shop"));
    DWORD algorithm = 0;
    ReadSiteDword(host, kAlgorithmValue, kDefaultAlgorithm, &algorithm);
    EXPECT_EQ(1u, algorithm);
    SiteNames names;
    FormSiteNames(host, &names);
    EXPECT_STREQ("my shop", names.any);
}

TEST_F(SiteSettingsTest, OverlongStoredTextIsTruncatedIntoTheBuffer) {
    const char* host = "example.com";
    std::string huge(10000, 'n');
    ASSERT_TRUE(WriteSiteString(host, kAnySiteNameValue, huge.c_str()));
    SiteNames names;
    FormSiteNames(host, &names);
    // The 10000 stored characters come back cut to kTextBufferSize - 1, leaving room for the
    // terminator.
    EXPECT_EQ(std::string(kTextBufferSize - 1, 'n'), names.any);
}

TEST_F(SiteSettingsTest, PagesWithoutHostAreNotKeyed) {
    DWORD v = 7;
    // With an empty host the read fails yet still hands back the default 3, and the write stores
    // nothing.
    EXPECT_FALSE(ReadSiteDword("", kAlgorithmValue, kDefaultAlgorithm, &v));
    EXPECT_EQ(3u, v);
    EXPECT_FALSE(WriteSiteDword("", kAlgorithmValue, 1));
    EXPECT_EQ("<missing>", StoredString(kProductKeyForTests, "Algorithm"));
}

} // namespace
} // namespace qv

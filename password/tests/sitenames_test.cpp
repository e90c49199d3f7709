/*
 * Table tests pin how site names are formed from a host: the base name, the lower-cased full name,
 * which stored name is current for a selection value, the registry key path for a host and the
 * host taken from an address. Each case pairs an input with the exact text expected, including
 * empty, malformed and overlong input.
 */
#include "sitenames.h"

#include "url.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(SiteNames, BaseAndFullNames) {
    struct Case {
        const char* host;
        const char* base;
        const char* full;
    } cases[] = {
        {"shop.example.com", "example.com", "shop.example.com"},
        {"Mail.Example.COM", "example.com", "mail.example.com"},
        {"shop.example.co.uk", "co.uk", "shop.example.co.uk"},
        {"192.168.0.1", "0.1", "192.168.0.1"},
        {"example.com", "example.com", "example.com"},
        {"localhost", "localhost", "localhost"},
        {".example.com", ".example.com", ".example.com"}, // second dot is the first character
        {"a..b", ".b", "a..b"},
        {"", "", ""},
        {"\xC4.Example.Com", "example.com", "\xC4.example.com"}, // only A-Z are lowered
    };
    for (const Case& c : cases) {
        char base[kTextBufferSize], full[kTextBufferSize];
        FormBaseSiteName(c.host, base, sizeof base);
        FormFullSiteName(c.host, full, sizeof full);
        EXPECT_STREQ(c.base, base) << c.host;
        EXPECT_STREQ(c.full, full) << c.host;
    }
}

TEST(SiteNames, CurrentSiteNameFollowsSelection) {
    SiteNames names{};
    CopyText(names.base, sizeof names.base, "b");
    CopyText(names.full, sizeof names.full, "f");
    CopyText(names.any, sizeof names.any, "a");
    // Selection 0 picks the base name, 1 the full name and any other value, however large, the
    // any-site name.
    EXPECT_STREQ("b", CurrentSiteName(names, 0));
    EXPECT_STREQ("f", CurrentSiteName(names, 1));
    EXPECT_STREQ("a", CurrentSiteName(names, 2));
    EXPECT_STREQ("a", CurrentSiteName(names, 7));
    EXPECT_STREQ("a", CurrentSiteName(names, 0xFFFFFFFFu));
}

TEST(SiteNames, SiteKeyPathKeysOnlyRealHosts) {
    char key[kTextBufferSize + 64];
    // The key keeps the host's case, unlike the full site name.
    ASSERT_TRUE(SiteKeyPath("Mail.Example.COM", key, sizeof key));
    EXPECT_STREQ("Software\\Velmondi\\Quorvane\\Mail.Example.COM", key);
    // An empty host, a host with path separators and a buffer too small are each refused; where
    // checked, a refusal leaves an empty string.
    EXPECT_FALSE(SiteKeyPath("", key, sizeof key));
    EXPECT_STREQ("", key);
    EXPECT_FALSE(SiteKeyPath("evil\\..\\Other", key, sizeof key));
    EXPECT_FALSE(SiteKeyPath("example.com", key, 20)); // does not fit
    EXPECT_STREQ("", key);
    // A 1023-byte host still fits a 2048-byte buffer.
    std::string longHost(1023, 'h');
    char big[2048];
    EXPECT_TRUE(SiteKeyPath(longHost.c_str(), big, sizeof big));
}

TEST(SiteNames, SiteHostOfAddresses) {
    struct Case {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://shop.example.com/login?x=1", "shop.example.com"},
        {"https://user:pw@Mail.Example.COM:8443/", "Mail.Example.COM"},
        {"http://%45xample.com/", "Example.com"}, // the host is decoded
        {"about:blank", ""},
        {"file:///C:/pages/login.html", ""},
        {"not an address", ""},
        {"", ""},
    };
    // Addresses without a network host, such as about: and file: pages or malformed text, give an
    // empty host; user info and port are dropped and percent escapes in the host are decoded.
    for (const Case& c : cases) {
        char host[kUrlHostMax + 1];
        SiteHostOfUrl(c.url, host, sizeof host);
        EXPECT_STREQ(c.host, host) << c.url;
    }
    // A 303-character host is longer than kUrlHostMax allows and yields an empty host rather than
    // a truncated one.
    std::string longHost = "http://" + std::string(300, 'a') + ".com/";
    char host[kUrlHostMax + 1];
    SiteHostOfUrl(longHost, host, sizeof host);
    EXPECT_STREQ("", host);
}

} // namespace
} // namespace qv

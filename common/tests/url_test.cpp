#include "url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

TEST(Url, SplitsComponents) {
    UrlParts p;
    ASSERT_TRUE(SplitUrl("http://user:pw@www.example.com:8080/a/b.html?x=1#top", p));
    EXPECT_EQ("http", p.scheme);
    EXPECT_EQ("user:pw", p.userInfo);
    EXPECT_EQ("user", p.user);
    EXPECT_EQ("pw", p.password);
    EXPECT_EQ("www.example.com", p.host);
    EXPECT_EQ("8080", p.port);
    EXPECT_EQ("/a/b.html", p.path);
    EXPECT_EQ("?x=1#top", p.extra);

    ASSERT_TRUE(SplitUrl("HTTPS://Example.COM", p));
    EXPECT_EQ("Example.COM", p.host);
    EXPECT_EQ("", p.path);
    ASSERT_TRUE(SplitUrl("about:blank", p));
    EXPECT_EQ("", p.host);
    EXPECT_EQ("blank", p.path);
    ASSERT_TRUE(SplitUrl("http://[2001:db8::1]:81/x", p));
    EXPECT_EQ("[2001:db8::1]", p.host);
    EXPECT_EQ("81", p.port);
    // Escapes stay in place: they never move a boundary.
    ASSERT_TRUE(SplitUrl("http://a%40b%2Fc@h%3Ax:port%2F/p%3Fq", p));
    EXPECT_EQ("a%40b%2Fc", p.user);
    EXPECT_EQ("h%3Ax", p.host);
    EXPECT_EQ("port%2F", p.port);
    EXPECT_EQ("/p%3Fq", p.path);
}

TEST(Url, OnlyAMissingSchemeRefusesASplit) {
    UrlParts p;
    for (const char* url : {"", "no scheme here", ":nothing", "1http://x/"})
        EXPECT_FALSE(SplitUrl(url, p)) << url;
    // Component limits belong to the white list's matching, not to the split.
    const std::string accepted[] = {
        "http://a@b@c/",
        "http://:pw@host/",
        "http://host:80a/",
        "http://host:1234567/",
        "http://h/" + std::string(kUrlPathMax, 'p'),
        "http://h/?" + std::string(kUrlExtraMax, 'e'),
    };
    for (const std::string& url : accepted)
        EXPECT_TRUE(SplitUrl(url, p)) << url.substr(0, 40);
    ASSERT_TRUE(SplitUrl("http://a@b@c/", p));
    EXPECT_EQ("c", p.host);
}

TEST(Url, PercentDecoding) {
    char out[16];
    EXPECT_TRUE(PercentDecode("a%20b%2Fc", out, sizeof out));
    EXPECT_STREQ("a b/c", out);
    // A "%" without two hex digits after it stands for itself, wherever it is.
    const char* literal[] = {"100%-%4", "50%off", "%", "%%41", "%4"};
    const char* decoded[] = {"100%-%4", "50%off", "%", "%A", "%4"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(PercentDecode(literal[i], out, sizeof out));
        EXPECT_STREQ(decoded[i], out);
        EXPECT_EQ(std::strlen(decoded[i]), PercentDecodedSize(literal[i])) << literal[i];
    }
    EXPECT_FALSE(PercentDecode("0123456789abcdefXYZ", out, sizeof out));
    EXPECT_STREQ("0123456789abcde", out);
}

TEST(Url, SiteHostIsSplitFirstThenDecodedAndChecked) {
    const struct {
        const char* url;
        const char* host; // empty: no site host
    } cases[] = {
        {"http://www.Example.COM/login?x=1", "www.Example.COM"},
        {"http://caf%65.example.net/", "cafe.example.net"},
        {"https://user:pw@shop.example.com:8443/", "shop.example.com"},
        {"http://a@b@bank.example/", "bank.example"},  // the last "@" ends the user info
        {"http://bank.example:port/", "bank.example"}, // the port is not the host's concern
        {"http://bank.example:1234567/", "bank.example"},
        {"http://evil.example\\@bank.example/", "evil.example"}, // "\" ends the authority
        {"http://[2001:db8::1]:8080/", "[2001:db8::1]"},
        {"about:blank", ""},
        {"file:///C:/page.html", ""},
        {"bank.example", ""},
        // Escaped separators in the user info stay there; the host is the real one.
        {"http://bank.example%2F@attacker.example/login", "attacker.example"},
        {"http://bank.example%23@attacker.example/", "attacker.example"},
        {"http://bank.example%3F@attacker.example/", "attacker.example"},
        {"http://bank.example%00@attacker.example/", "attacker.example"},
        {"http://bank.example%40attacker.example/", ""},
        // A decoded host holding what no host name may hold has no site host at all.
        {"http://bank.example%2Fx/", ""},
        {"http://bank.example%5Cx/", ""},
        {"http://bank.example%23x/", ""},
        {"http://bank.example%3Fx/", ""},
        {"http://bank.example%00.attacker.example/", ""},
        {"http://bank.example%0A/", ""},
        {"http://bank.example%20x/", ""},
        {"http://bank.example%3A80/", ""},
        {"http://[2001:db8::1]x/", ""},
        {"http://a[b]/", ""},
    };
    for (const auto& c : cases) {
        char host[kUrlHostMax + 1] = "unchanged";
        SiteHostOfUrl(c.url, host, sizeof host);
        EXPECT_STREQ(c.host, host) << c.url;
    }
    // The host's own limit: 256 decoded bytes.
    char host[kUrlHostMax + 1];
    SiteHostOfUrl("http://" + std::string(kUrlHostMax, 'h') + "/", host, sizeof host);
    EXPECT_EQ(kUrlHostMax, std::strlen(host));
    SiteHostOfUrl("http://" + std::string(kUrlHostMax + 1, 'h') + "/", host, sizeof host);
    EXPECT_STREQ("", host);
    SiteHostOfUrl("http://" + std::string(kUrlHostMax, 'h') + "%41/", host, sizeof host);
    EXPECT_STREQ("", host);
}

} // namespace
} // namespace qv

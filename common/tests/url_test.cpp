#include "url.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Url, SplitsComponents) {
    UrlParts p;
    ASSERT_TRUE(SplitUrl("http://user:pw@www.example.com:8080/a/b.html?x=1#top", p));
    EXPECT_EQ("http", p.scheme);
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
}

TEST(Url, RefusesMalformedAndOverlong) {
    UrlParts p;
    const std::string cases[] = {
        "",
        "no scheme here",
        ":nothing",
        "1http://x/",
        "http://a@b@c/",
        "http://:pw@host/",
        "http://host:80a/",
        "http://" + std::string(kUrlHostMax + 1, 'h') + "/",
        "http://h/" + std::string(kUrlPathMax, 'p'),
        "http://h/?" + std::string(kUrlExtraMax, 'e'),
        std::string(kUrlSchemeMax + 1, 's') + "://h/",
    };
    for (const std::string& url : cases)
        EXPECT_FALSE(SplitUrl(url, p)) << url.substr(0, 40);
    EXPECT_TRUE(SplitUrl("http://" + std::string(kUrlHostMax, 'h') + "/", p));
}

TEST(Url, PercentDecoding) {
    char out[16];
    EXPECT_TRUE(PercentDecode("a%20b%2Fc", out, sizeof out));
    EXPECT_STREQ("a b/c", out);
    EXPECT_TRUE(PercentDecode("100%-%4", out, sizeof out));
    EXPECT_STREQ("100%-%4", out);
    EXPECT_FALSE(PercentDecodeStrict("100%-", out, sizeof out));
    EXPECT_FALSE(PercentDecode("0123456789abcdefXYZ", out, sizeof out));
    EXPECT_STREQ("0123456789abcde", out);
}

} // namespace
} // namespace qv

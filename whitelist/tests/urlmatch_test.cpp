#include "urlmatch.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

class UrlMatch : public testing::Test {
protected:
    void SetUp() override {
        for (const char* e : {"www.example.com", "www.example.com/forum", "example.org",
                              "site.net/a/b", "tilde.com/~x"})
            entries_.Insert(e);
    }
    bool Covered(const std::string& text) { return IsUrlCovered(entries_, text); }
    EntrySet entries_;
};

TEST_F(UrlMatch, MatchesHostOrHostWithLeadingPathSegments) {
    const struct {
        std::string text;
        bool covered;
    } cases[] = {
        {"www.example.com", true},
        {"http://www.example.com/", true},
        {"https://www.example.com/", true},
        {"http://www.example.com:8080/a/b?q=1", true},
        {"http://user:pw@www.example.com/x#frag", true},
        {"view-source:http://www.example.com/", true},
        {"junk https://www.example.com/page", true},
        {"http://www.example.com/forum/x", true},
        {"http://www.example.com/forums/x", true}, // the host entry covers it
        {"http://example.org/forums/x", true},
        {"http://www.example.org/", false}, // no sub-domain rule
        {"http://example.com/", false},     // no "www." rule
        {"http://site.net/a/b/c.html", true},
        {"http://site.net/a/bc", false},
        {"http://site.net/a", false},
        {"http://site.net/a/b/", true},
        {"http://site.net/a%2Fb", true}, // a path's escapes match the entry's "/"
        {"site.net/a%2fb", true},
        {"http://www.example.com/p?d=50%off", true}, // a stray "%" stands for itself
        {"http://www.example.com/%", true},
        {"http://www.example.com/%4", true},
        {"http://www.example.com/%zz", true},
        {"http://www.example.com:port/", true}, // entries have no port to compare
        {"http://www.example.com:1234567/x", true},
        {"http://tilde.com/%7Ex/y", true},
        {"ftp://example.org/", false}, // becomes http://ftp//example.org/
        {"", false},
        {"http://", false},
        {"www.example.com?x", true},
        {"www.example.com#x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.covered, Covered(c.text)) << c.text;
}

TEST_F(UrlMatch, AnEscapeNeverMovesTheHost) {
    // The address is split before its parts are decoded: an escaped separator in the user
    // information leaves the real host in place, one in the host leaves no host to match.
    entries_.Insert("white.example");
    const struct {
        std::string text;
        bool covered;
    } cases[] = {
        {"http://white.example%2f@evil.example/ads", false},
        {"http://white.example%23@evil.example/ads", false},
        {"http://white.example%3f@evil.example/ads", false},
        {"http://white.example%00@evil.example/ads", false},
        {"http://white.example%5c@evil.example/ads", false},
        {"http://evil.example%40white.example/ads", false},
        {"http://white.example%2fads", false},
        {"white.example%2fads", false},
        {"site.net%2fa%2fb", false},
        {"http://white.example%00.evil.example/", false},
        {"http://white.example:80%2f@evil.example/", false},
        {"http://evil.example%2f@white.example/ads", true},
        {"http://whit%65.example/ads", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.covered, Covered(c.text)) << c.text;
}

TEST_F(UrlMatch, TextOverTheLimitsIsNotCovered) {
    const std::string longHost(257, 'h');
    const std::string cases[] = {
        "http://" + longHost + "/",
        "http://www.example.com/" + std::string(2048, 'p'),
        "http://www.example.com/?" + std::string(2048, 'e'),
        "http://www.example.com/" + std::string(2083 - 23, 'p'), // fits, path too long
        "www.example.com/" + std::string(3000, 'p'),             // decoded text too long
        "http://a@b@www.example.com/",                           // malformed user part
        "http://:pw@www.example.com/",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(Covered(text)) << text.substr(0, 60);

    // Limits are inclusive: a host of 256 bytes and a path of 2047 still match.
    entries_.Insert(std::string(256, 'h'));
    EXPECT_TRUE(Covered("http://" + std::string(256, 'h') + "/x"));
    EXPECT_TRUE(Covered("http://www.example.com/" + std::string(2047, 'p')));
}

TEST_F(UrlMatch, LooksUpOncePerSlashPlusOne) {
    std::size_t lookups = 0;
    EXPECT_FALSE(IsUrlCovered(entries_, "http://nowhere.com/a/b/c?x=/y", &lookups));
    EXPECT_EQ(4u, lookups); // nowhere.com/a/b/c, .../a/b, .../a, nowhere.com
    EXPECT_TRUE(IsUrlCovered(entries_, "http://www.example.com/", &lookups));
    EXPECT_EQ(1u, lookups);
}

TEST_F(UrlMatch, EmptyEntryOnlyMatchesAnEmptyHost) {
    entries_.Insert("");
    EXPECT_FALSE(Covered("http://other.com/"));
    EXPECT_TRUE(Covered("http:///path"));
}

} // namespace
} // namespace qv

// The site of an address as the White List and History pages form it: host and path of an
// http or https address, never the user information, port, query or fragment.
#include "siteofurl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(SiteOfUrl, KeepsHostAndPathOnly) {
    struct Case {
        const char* url;
        const char* site; // nullptr: rejected
    } const cases[] = {
        {"http://www.example.com/", "www.example.com/"},
        {"http://www.example.com", "www.example.com"},
        {"https://shop.example.com/a/b.html?x=1#top", "shop.example.com/a/b.html"},
        {"HTTP://Mixed.Example.com/Path", "Mixed.Example.com/Path"},
        {"http://user:secret@www.example.com:8080/news", "www.example.com/news"},
        {"http://www.example.com:8080", "www.example.com"},
        {"http://www.example.com/a%20b/%7Euser", "www.example.com/a b/~user"},
        {"http://www.ex%61mple.com/", "www.example.com/"},
        {"http://www.example.com?q=/x", "www.example.com"},
        // Not http or https, or no host.
        {"ftp://files.example.com/", nullptr},
        {"view-source:http://www.example.com/", nullptr},
        {"about:blank", nullptr},
        {"http://", nullptr},
        {"http:///path", nullptr},
        {"www.example.com", nullptr},
        {"", nullptr},
        // A host no host name may be, malformed user information.
        {"http://bad host/", nullptr},
        {"http://a@b@www.example.com/", nullptr},
        {"http://:pw@www.example.com/", nullptr},
        // A decoded path that would break the list's one-site-a-line file.
        {"http://www.example.com/a%0Ab", nullptr},
        {"http://www.example.com/a%23b", nullptr},
        {"http://www.example.com/a%00b", nullptr},
    };
    for (const Case& c : cases) {
        std::string site = "left over";
        bool accepted = SiteOfUrl(c.url, site);
        EXPECT_EQ(accepted, c.site != nullptr) << c.url;
        EXPECT_EQ(site, c.site ? c.site : "") << c.url;
    }
}

TEST(SiteOfUrl, ComponentsOverTheirLimitsAreRejected) {
    std::string site;
    EXPECT_TRUE(SiteOfUrl("http://" + std::string(256, 'h') + "/", site));
    EXPECT_FALSE(SiteOfUrl("http://" + std::string(257, 'h') + "/", site));
    EXPECT_TRUE(SiteOfUrl("http://h/" + std::string(2047, 'p'), site));
    EXPECT_EQ(site.size(), 1u + 2048u);
    EXPECT_FALSE(SiteOfUrl("http://h/" + std::string(2048, 'p'), site));
    EXPECT_FALSE(SiteOfUrl("http://" + std::string(129, 'u') + "@h/", site));
    EXPECT_FALSE(SiteOfUrl("http://h/?" + std::string(2048, 'q'), site));
}

TEST(SiteOfUrl, CutAtLastSlashKeepsALeadingSlash) {
    EXPECT_EQ(CutAtLastSlash("h/dir/page.html"), "h/dir");
    EXPECT_EQ(CutAtLastSlash("h/"), "h");
    EXPECT_EQ(CutAtLastSlash("h"), "h");
    EXPECT_EQ(CutAtLastSlash("/"), "/");
    EXPECT_EQ(CutAtLastSlash("/x"), "/x");
    EXPECT_EQ(CutAtLastSlash(""), "");
}

TEST(SiteOfUrl, SuggestionsFromTheUrlHistory) {
    struct Case {
        const char* url;
        const char* suggestion;
    } const cases[] = {
        {"http://WWW.Example.com/Dir/Page.html", "www.example.com/dir"},
        {"https://shop.example.com/", "shop.example.com"},
        {"http://news.example.com", "news.example.com"},
        {"view-source:http://src.example.com/a/b", "src.example.com/a"},
        {"Visited: user@http://visited.example.com/x/y", "visited.example.com/x"},
        {"file:///C:/page.html", nullptr},
        {"ftp://files.example.com/pub/x", nullptr},
        {"view-source:https://only-https.example.com/", nullptr},
    };
    for (const Case& c : cases) {
        std::string suggestion;
        EXPECT_EQ(SuggestionOfUrl(c.url, suggestion), c.suggestion != nullptr) << c.url;
        EXPECT_EQ(suggestion, c.suggestion ? c.suggestion : "") << c.url;
    }
}

TEST(SiteOfUrl, HistorySitesNewestFirstWithDuplicates) {
    const char text[] = "http://A.example.com/page.html\n"
                        "\n\n"
                        "about:blank\n"
                        "https://b.example.com/dir/x?y=1\n"
                        "http://a.example.com/other.html\n"
                        "http://c.example.com/"; // a last line without its line feed
    EXPECT_EQ(HistorySites(text, sizeof text),
              (std::vector<std::string>{"c.example.com", "a.example.com", "b.example.com/dir",
                                        "a.example.com"}));
    EXPECT_TRUE(HistorySites("", 1).empty());
    EXPECT_TRUE(HistorySites(nullptr, 8196).empty());
}

TEST(SiteOfUrl, HistoryTextWithoutTerminatorEndsAtItsCapacity) {
    // The buffer ends inside the second address: nothing past it is read (the sanitizers
    // watch), and the cut address still names its host.
    const char full[] = "http://first.example/\nhttp://second.example/dir/pageXXXX";
    const std::size_t capacity = std::strlen("http://first.example/\nhttp://second.example/dir/");
    std::vector<char> buffer(full, full + capacity);
    EXPECT_EQ(HistorySites(buffer.data(), buffer.size()),
              (std::vector<std::string>{"second.example/dir", "first.example"}));
}

} // namespace
} // namespace qv

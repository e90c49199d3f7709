#include "searchcommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

// What the browser reports for typed text: "http://" + text with spaces as "%20" + "/".
std::string Typed(const std::string& text) {
    std::string url = "http://";
    for (char c : text)
        url += c == ' ' ? std::string("%20") : std::string(1, c);
    return url + "/";
}

std::string Search(const std::string& url) {
    char address[kSearchAddressSize];
    std::memset(address, 'x', sizeof address);
    if (!ComposeSearchAddress(url, address, sizeof address))
        return "";
    return address;
}

struct Case {
    const char* url;
    const char* engine; // engine name, or null when nothing is searched
    const char* term;
    const char* address; // the engine's address written out, term appended
};

// Address-bar input as the browser reports it, and what it searches.
const Case kCases[] = {
    // Each prefix character; the term is everything after it, spaces still encoded.
    {"http://!pizza%20cheap/", "Yahoo!", "pizza%20cheap",
     "http://search.yahoo.com/search?p=pizza%20cheap"},
    {"http://$trains/", "eBay", "trains",
     "http://search.ebay.com/search/search.dll?MfcISAPICommand=GetResult"
     "&SortProperty=MetaEndSort&ht=1&query=trains"},
    {"http://%camera/", "mySimon", "camera",
     "http://www.mysimon.com/search?pgtpid=4012&tag=mysfd.srch&qt=camera"},
    {"http://&elections/", "Google News", "elections",
     "http://news.google.com/news?hl=en&edition=us&q=elections"},
    {"http://*comp.lang.c/", "Google Groups", "comp.lang.c",
     "http://groups.google.com/groups?q=comp.lang.c"},
    {"http://@%20two%20words/", "Google", "%20two%20words",
     "http://www.google.com/search?q=%20two%20words"},
    {"http://^monitor/", "PriceGrabber", "monitor",
     "http://www.pricegrabber.com/search_gen_top.php/topcat_search=1/"
     "form_keyword=monitor"},
    {"http://~jazz/", "KartOO", "jazz", "http://www.kartoo.com/flash04.php3?q=jazz"},
    // Each keyword, with the encoded or a plain space as separator.
    {"http://mskb%20123/", "Microsoft Knowledge Base", "123",
     "http://support.microsoft.com/default.aspx?scid=kb;en-us;123"},
    {"http://msdn%20CreateWindowEx/", "Microsoft Developer Network", "CreateWindowEx",
     "http://search.microsoft.com/search/results.aspx?View=msdn&st=a&qu=CreateWindowEx"},
    {"http://virus%20sober.x/", "F-Secure", "sober.x",
     "http://www.f-secure.com/cgi-bin/search.cgi?q=sober.x"},
    {"http://image%20hot%20air%20balloon/", "Google Images", "hot%20air%20balloon",
     "http://images.google.com/images?&ie=UTF-8&oe=UTF-8&hl=en&q=hot%20air%20balloon"},
    {"http://font%20garamond/", "FontSeek", "garamond",
     "http://www.fontseek.com/cgi-bin/fsearch.pl?search=garamond"},
    {"http://prod widget/", "Froogle", "widget", "http://www.froogle.com/froogle?q=widget"},
    // Keywords in capitals; the term keeps its letter case.
    {"http://PROD%20Widget/", "Froogle", "Widget", "http://www.froogle.com/froogle?q=Widget"},
    {"http://ImAgE%20Sunset/", "Google Images", "Sunset",
     "http://images.google.com/images?&ie=UTF-8&oe=UTF-8&hl=en&q=Sunset"},
    // Two words without a dot: Google with the whole text.
    {"http://pizza%20cheap/", "Google", "pizza%20cheap",
     "http://www.google.com/search?q=pizza%20cheap"},
    {"http://pizza cheap", "Google", "pizza cheap", "http://www.google.com/search?q=pizza cheap"},
    // Terms of one or two characters, a prefix alone, a short host: nothing.
    {"http://!ab/", nullptr, nullptr, nullptr},
    {"http://mskb%2012/", nullptr, nullptr, nullptr},
    {"http://@/", nullptr, nullptr, nullptr},
    {"http://@", nullptr, nullptr, nullptr},
    {"http://%20/", nullptr, nullptr,
     nullptr}, // the encoded space alone: "%" and a 2-character term
    {"http://image%20/", nullptr, nullptr, nullptr},
    // A keyword without separator, or inside an ordinary address: nothing.
    {"http://imagefoo/", nullptr, nullptr, nullptr},
    {"http://fontana/", nullptr, nullptr, nullptr},
    {"http://image.example.com/", nullptr, nullptr, nullptr},
    {"http://www.example.com/msdn%20library", nullptr, nullptr, nullptr},
    {"http://www.prod.example.com/", nullptr, nullptr, nullptr},
    // Ordinary addresses, dots and all, are left alone, spaces in the path included.
    {"http://www.example.com/", nullptr, nullptr, nullptr},
    {"http://www.example.com/my%20files/", nullptr, nullptr, nullptr},
    {"http://intranet/", nullptr, nullptr, nullptr},
    // Only "http://" exactly, in lower case.
    {"https://!pizza/", nullptr, nullptr, nullptr},
    {"HTTP://!pizza/", nullptr, nullptr, nullptr},
    {"ftp://pizza%20cheap/", nullptr, nullptr, nullptr},
    {"", nullptr, nullptr, nullptr},
};

TEST(SearchCommand, AddressBarCases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        SearchMatch match;
        bool found = FindSearchCommand(c.url, match);
        ASSERT_EQ(c.engine != nullptr, found);
        if (!found) {
            EXPECT_EQ("", Search(c.url));
            continue;
        }
        EXPECT_STREQ(c.engine, match.engine->name);
        EXPECT_EQ(c.term, match.term);
        EXPECT_EQ(c.address, Search(c.url));
    }
}

TEST(SearchCommand, ComposesTheEngineAddress) {
    EXPECT_EQ("http://www.google.com/search?q=%20two%20words", Search(Typed("@ two words")));
    EXPECT_EQ("http://images.google.com/images?&ie=UTF-8&oe=UTF-8&hl=en&q=balloon",
              Search(Typed("IMAGE balloon")));
    EXPECT_EQ("http://support.microsoft.com/default.aspx?scid=kb;en-us;123",
              Search(Typed("mskb 123")));
    EXPECT_EQ("http://www.google.com/search?q=two%20words", Search(Typed("two words")));
}

TEST(SearchCommand, ProducedAddressesDoNotSearchAgainAndPassTheReminderCheck) {
    for (std::size_t i = 0; i < kSearchEngineCount; ++i) {
        const SearchEngine& engine = kSearchEngines[i];
        SCOPED_TRACE(engine.name);
        std::string command = engine.command;
        std::string address = Search(Typed(command + (engine.isKeyword ? " " : "") + "two words"));
        ASSERT_NE("", address);
        SearchMatch match;
        EXPECT_FALSE(FindSearchCommand(address, match));
        // FontSeek is the one engine outside the reminder domains.
        EXPECT_EQ(std::string(engine.name) != "FontSeek", IsReminderUrl(address));
    }
}

TEST(SearchCommand, HostLimitAndAddressThatWouldNotFit) {
    // The longest address that fits: 1023 characters and the terminator.
    std::string start = "http://www.google.com/search?q=";
    std::string fits = "@" + std::string(1023 - start.size(), 'a');
    EXPECT_EQ(start + fits.substr(1), Search("http://" + fits + "/"));
    // One more character of term and nothing is searched rather than a cut term.
    EXPECT_EQ("", Search("http://" + fits + "a/"));
    // Text far beyond the host limit: the examined part is capped, never overflows.
    std::string huge = "http://@" + std::string(100000, 'b') + "/";
    SearchMatch match;
    ASSERT_TRUE(FindSearchCommand(huge, match));
    EXPECT_EQ(kSearchHostMax - 1, match.term.size());
    EXPECT_EQ("", Search(huge));
    // A small caller buffer is respected as well.
    char small[16];
    EXPECT_FALSE(ComposeSearchAddress(Typed("@pizza"), small, sizeof small));
    EXPECT_FALSE(ComposeSearchAddress(Typed("@pizza"), nullptr, 0));
}

TEST(SearchCommand, TrailingSlashIsRemovedOnceBeforeTheLengthRules) {
    SearchMatch match;
    ASSERT_TRUE(FindSearchCommand("http://@abc//", match));
    EXPECT_EQ("abc/", match.term);
    EXPECT_FALSE(FindSearchCommand("http://!a//", match)); // term "a/"
}

TEST(Reminder, DomainsMatchWithoutLetterCase) {
    const char* const yes[] = {
        "http://www.google.com/",       "http://WWW.EBAY.COM/x",        "http://froogle.com/",
        "http://www.f-secure.com/v",    "http://search.yahoo.com/",     "http://www.kartoo.com/",
        "http://support.microsoft.com", "http://www.pricegrabber.com/", "http://www.mysimon.com/"};
    for (const char* url : yes)
        EXPECT_TRUE(IsReminderUrl(url)) << url;
    const char* const no[] = {"http://www.example.com/", "http://google.co.uk/", "", "about:blank"};
    for (const char* url : no)
        EXPECT_FALSE(IsReminderUrl(url)) << url;
    EXPECT_EQ(9u, kReminderDomainCount);
}

TEST(Reminder, DueAfterAnHourOrWhenTheClockWentBack) {
    struct {
        std::int64_t now, last;
        bool due;
    } const cases[] = {
        {1800000000, 0, true},            // never started
        {1800000000, 1800000000, false},  // just started
        {1800003600, 1800000000, false},  // exactly an hour later
        {1800003601, 1800000000, true},   // more than an hour later
        {1799999999, 1800000000, true},   // clock set back
        {1800000000, 4294967295LL, true}, // a stored time far in the future
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.due, IsReminderDue(c.now, c.last)) << c.now << " " << c.last;
}

} // namespace
} // namespace qv

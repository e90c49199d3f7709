#include "searchcommand.h"

#include <cstring>

namespace qv {

const SearchEngine kSearchEngines[] = {
    {"mskb", true, "Microsoft Knowledge Base", "support.microsoft.com",
     "/default.aspx?scid=kb;en-us;"},
    {"msdn", true, "Microsoft Developer Network", "search.microsoft.com",
     "/search/results.aspx?View=msdn&st=a&qu="},
    {"virus", true, "F-Secure", "www.f-secure.com", "/cgi-bin/search.cgi?q="},
    {"image", true, "Google Images", "images.google.com", "/images?&ie=UTF-8&oe=UTF-8&hl=en&q="},
    {"font", true, "FontSeek", "www.fontseek.com", "/cgi-bin/fsearch.pl?search="},
    {"prod", true, "Froogle", "www.froogle.com", "/froogle?q="},
    {"!", false, "Yahoo!", "search.yahoo.com", "/search?p="},
    {"$", false, "eBay", "search.ebay.com",
     "/search/search.dll?MfcISAPICommand=GetResult&SortProperty=MetaEndSort&ht=1&query="},
    {"%", false, "mySimon", "www.mysimon.com", "/search?pgtpid=4012&tag=mysfd.srch&qt="},
    {"&", false, "Google News", "news.google.com", "/news?hl=en&edition=us&q="},
    {"*", false, "Google Groups", "groups.google.com", "/groups?q="},
    {"@", false, "Google", "www.google.com", "/search?q="},
    {"^", false, "PriceGrabber", "www.pricegrabber.com",
     "/search_gen_top.php/topcat_search=1/form_keyword="},
    {"~", false, "KartOO", "www.kartoo.com", "/flash04.php3?q="},
};
const std::size_t kSearchEngineCount = sizeof kSearchEngines / sizeof kSearchEngines[0];
// Index 11 is the "@" prefix entry, so reordering the table changes the default engine.
const SearchEngine& kDefaultSearchEngine = kSearchEngines[11];

// Entries must stay lowercase, since StartsWithNoCase lowers only the searched text.
const char* const kReminderDomains[] = {
    "google.com", "yahoo.com",     "froogle.com",      "mysimon.com",  "ebay.com",
    "kartoo.com", "microsoft.com", "pricegrabber.com", "f-secure.com",
};
const std::size_t kReminderDomainCount = sizeof kReminderDomains / sizeof kReminderDomains[0];

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kEncodedSpace = "%20";

char LowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is lowered, so `prefix` must already be lowercase ASCII for the comparison to ignore
// case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAsciiChar(text[i]) != prefix[i])
            return false;
    }
    return true;
}

// The keyword engine `typed` starts with, and the length of the keyword and its separator.
const SearchEngine* FindKeyword(std::string_view typed, std::size_t* commandLength) {
    for (const SearchEngine& engine : kSearchEngines) {
        if (!engine.isKeyword)
            continue;
        std::string_view keyword = engine.command;
        if (!StartsWithNoCase(typed, keyword))
            continue;
        std::string_view after = typed.substr(keyword.size());
        // Example: "IMAGE%20balloon/" matches "image" and then "%20", so the command length is 5 +
        // 3 = 8. A keyword glued to its term, as in "imageballoon", matches nothing.
        if (after.substr(0, kEncodedSpace.size()) == kEncodedSpace) {
            *commandLength = keyword.size() + kEncodedSpace.size();
            return &engine;
        }
        if (!after.empty() && after[0] == ' ') {
            *commandLength = keyword.size() + 1;
            return &engine;
        }
    }
    return nullptr;
}

const SearchEngine* FindPrefix(std::string_view typed) {
    if (typed.empty())
        return nullptr;
    for (const SearchEngine& engine : kSearchEngines) {
        // Only the first typed character is compared, so a prefix character anywhere else is part
        // of the term.
        if (!engine.isKeyword && engine.command[0] == typed[0])
            return &engine;
    }
    return nullptr;
}

} // namespace

bool FindSearchCommand(std::string_view url, SearchMatch& match) {
    if (url.substr(0, kHttp.size()) != kHttp)
        return false;
    std::string_view typed = url.substr(kHttp.size());
    bool hasDot = url.find('.') != std::string_view::npos;
    bool hasSpace = url.find(' ') != std::string_view::npos ||
                    url.find(kEncodedSpace) != std::string_view::npos;
    std::size_t keywordLength = 0;
    const SearchEngine* keyword = FindKeyword(typed, &keywordLength);
    const SearchEngine* prefix = FindPrefix(typed);
    if (!keyword && !prefix && (hasDot || !hasSpace))
        return false;

    // Text past 1016 characters is cut off, and one trailing "/" is dropped. A host of two
    // characters or fewer is never a command.
    std::string_view host = typed.substr(0, kSearchHostMax);
    if (!host.empty() && host.back() == '/')
        host.remove_suffix(1);
    if (host.size() <= 2)
        return false;

    SearchMatch found;
    if (keyword) {
        found.engine = keyword;
        // The clamp keeps substr in range when the cut host is shorter than the command.
        found.term = host.substr(keywordLength < host.size() ? keywordLength : host.size());
    } else if (prefix) {
        found.engine = prefix;
        // A prefix command drops just its character: "!ab" leaves "ab", which then fails the
        // length test below.
        found.term = host.substr(1);
    } else {
        found.engine = &kDefaultSearchEngine;
        found.term = host;
    }
    // Terms of 0 to 2 characters are rejected, and `match` is written only on success.
    if (found.term.size() <= 2)
        return false;
    match = found;
    return true;
}

bool ComposeSearchAddress(std::string_view url, char* address, std::size_t addressSize) {
    SearchMatch match;
    if (!address || addressSize == 0 || !FindSearchCommand(url, match))
        return false;
    const std::string_view parts[] = {kHttp, match.engine->host, match.engine->pathAndQuery,
                                      match.term};
    std::size_t length = 0;
    for (std::string_view part : parts)
        length += part.size();
    // One byte must stay free for the terminator, so a 1024-byte buffer takes at most 1023
    // characters. Nothing is written when the total is larger.
    if (length >= addressSize)
        return false;
    char* out = address;
    for (std::string_view part : parts) {
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    *out = '\0';
    return true;
}

bool IsReminderUrl(std::string_view url) {
    for (const char* domain : kReminderDomains) {
        std::string_view wanted = domain;
        // Each domain is searched for anywhere in the address, not only in the host, and letter
        // case is ignored.
        for (std::size_t at = 0; at + wanted.size() <= url.size(); ++at) {
            if (StartsWithNoCase(url.substr(at), wanted))
                return true;
        }
    }
    return false;
}

bool IsReminderDue(std::int64_t now, std::int64_t last) {
    // The gap must be strictly more than 3600 seconds, so a visit exactly one hour after the last
    // start is not due. A clock set back before the last start makes the reminder due at once.
    return now - last > 3600 || now < last;
}

} // namespace qv

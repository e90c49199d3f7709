// Address-bar search commands: recognises search text in the address the browser reports
// for what the user typed, and composes the search engine address for it. Portable: no
// Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// Capacity of the composed address, terminator included.
constexpr std::size_t kSearchAddressSize = 1024;
// At most this many characters of the typed text (after "http://") are considered.
constexpr std::size_t kSearchHostMax = 1016;

// One search engine and the command that selects it: a keyword ("mskb") that must be
// followed by a separator, or a prefix character ("!") that must come first.
struct SearchEngine {
    const char* command;
    bool isKeyword;
    const char* name;
    const char* host;
    const char* pathAndQuery; // the term is appended to this unchanged
};

// The engines, keywords first in the order they are tried, then the prefix characters.
extern const SearchEngine kSearchEngines[];
extern const std::size_t kSearchEngineCount;
// The engine of text that contains a space but neither a dot nor a command.
extern const SearchEngine& kDefaultSearchEngine;

// Domains whose visit may start the reminder program.
extern const char* const kReminderDomains[];
extern const std::size_t kReminderDomainCount;

// The engine and term a navigation address asks for.
struct SearchMatch {
    const SearchEngine* engine = nullptr;
    std::string_view term; // a view into the address that was examined
};

// Recognises a search command in `url` ("http://" + typed text, spaces as "%20", "/").
// False when the address is not a command or its term is 2 characters or shorter.
bool FindSearchCommand(std::string_view url, SearchMatch& match);

// Composes "http://" + engine host + path and query + term into `address`. False when `url`
// is no search command, and also when the address would not fit in `addressSize` bytes:
// a cut address would search for the wrong thing, so nothing is searched then.
bool ComposeSearchAddress(std::string_view url, char* address, std::size_t addressSize);

// True when `url` contains one of the reminder domains (compared without letter case).
bool IsReminderUrl(std::string_view url);

// The reminder is due when more than an hour has passed since it last started, or when the
// clock has been set back before that start. Times are seconds since 1970.
bool IsReminderDue(std::int64_t now, std::int64_t last);

} // namespace qv

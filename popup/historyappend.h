// The append rule of the blocked-popup history, apart from the shared region that holds it.
// Portable: historyregion.h maps the region, blockedpopup.h fills it.
#pragma once

#include <cstddef>

namespace qv {

// Tells whether `byte` starts a two-byte character in the text's code page; null treats
// every byte as one character.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Appends `line` (an address followed by "\n"; `lineLength` bytes, no terminator needed) to
// the zero-terminated text in `buffer` (`size` bytes), unless the text already contains
// the line anywhere (also as the tail of a longer address) or the text and the line would
// not leave room for the terminator. A text whose terminator is missing is taken as full
// and never read past `size`. Matches start only at character boundaries as told by
// `isLeadByte`. True when the line was written.
bool AppendHistoryLine(char* buffer, std::size_t size, const char* line, std::size_t lineLength,
                       LeadBytePredicate isLeadByte = nullptr);

// Whether the first `textLength` bytes of `text` contain `needle` starting at a character
// boundary.
bool ContainsAtCharacter(const char* text, std::size_t textLength, const char* needle,
                         std::size_t needleLength, LeadBytePredicate isLeadByte = nullptr);

} // namespace qv

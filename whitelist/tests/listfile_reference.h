// The list file reader as it was first written, kept as the reference the faster reader is
// checked against: an ordered std::set of std::string, one piece at a time through the
// multibyte rules. Header only, for the tests and the fuzz target.
#pragma once

#include "entryset.h"
#include "listfile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reference {

// Two departures, both where the old rules had no defined result: identical entries compare
// equal without the rules (a double-byte code page's comparison reads past the terminator of
// an entry that ends in a lead byte), and the piece gets a second terminator before it is
// lower-cased (the lower-casing steps over the first one after such a lead byte).
struct Less {
    const TextRules* rules;
    bool operator()(const std::string& a, const std::string& b) const {
        return a != b && rules->compare(a.c_str(), b.c_str()) < 0;
    }
};

inline bool IsTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline void AddPiece(std::string& piece, std::set<std::string, Less>& entries) {
    std::size_t nul = piece.find('\0');
    if (nul != std::string::npos)
        piece.resize(nul);
    piece.push_back('\0');
    entries.key_comp().rules->lower(piece.data());
    piece.pop_back();
    std::size_t end = std::strcspn(piece.c_str(), "#\r\n");
    while (end > 0 && IsTrimmedSpace(piece[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsTrimmedSpace(piece[begin]))
        ++begin;
    if (begin < end)
        entries.insert(std::string(piece, begin, end - begin));
}

// The entries of a list file's bytes, in set order.
inline std::vector<std::string> ParseListFile(std::string_view bytes, const TextRules& rules) {
    std::set<std::string, Less> entries(Less{&rules});
    std::size_t eof = bytes.find('\x1a');
    if (eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    std::string piece;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t lf = bytes.find('\n', at);
        bool hasLf = lf != std::string_view::npos;
        std::size_t contentEnd = hasLf ? lf : bytes.size();
        if (hasLf && contentEnd > at && bytes[contentEnd - 1] == '\r')
            --contentEnd;
        std::string_view content = bytes.substr(at, contentEnd - at);
        std::size_t length = content.size() + (hasLf ? 1 : 0);
        for (std::size_t from = 0; from < length; from += kListLinePiece) {
            std::size_t take = std::min(kListLinePiece, length - from);
            piece.assign(content.substr(std::min(from, content.size()), take));
            if (from + take > content.size())
                piece.push_back('\n');
            AddPiece(piece, entries);
        }
        at = hasLf ? lf + 1 : bytes.size();
    }
    return {entries.begin(), entries.end()};
}

} // namespace qv::reference

#include "listfile.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

bool IsTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One piece of a line as the reader takes it: lower-cased, cut before a comment or line
// end, trimmed. A zero byte ends the piece, as it ends a C string. Works in `piece`, which
// the caller reuses for the next one.
void AddPiece(std::string& piece, EntrySet& entries) {
    std::size_t nul = piece.find('\0');
    if (nul != std::string::npos)
        piece.resize(nul);
    entries.rules().lower(piece.data());
    std::size_t end = std::strcspn(piece.c_str(), "#\r\n");
    while (end > 0 && IsTrimmedSpace(piece[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsTrimmedSpace(piece[begin]))
        ++begin;
    if (begin < end)
        entries.Insert(std::string(piece, begin, end - begin));
}

} // namespace

std::string FormatListFile(const EntrySet& entries) {
    std::size_t size = kListFileHeaderSize;
    for (const std::string& entry : entries)
        size += entry.size() + 2;
    std::string out;
    out.reserve(size);
    out.append(kListFileHeader, kListFileHeaderSize);
    for (const std::string& entry : entries) {
        // Text-mode output: every line feed inside an entry also becomes CR LF.
        for (char c : entry) {
            if (c == '\n')
                out.push_back('\r');
            out.push_back(c);
        }
        out.append("\r\n");
    }
    return out;
}

void ParseListFile(std::string_view bytes, EntrySet& entries) {
    // Text-mode input: 0x1A ends the data, and CR LF reads as LF (any other CR stays).
    std::size_t eof = bytes.find('\x1a');
    if (eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    std::string piece;
    piece.reserve(kListLinePiece + 1);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t lf = bytes.find('\n', at);
        bool hasLf = lf != std::string_view::npos;
        std::size_t contentEnd = hasLf ? lf : bytes.size();
        if (hasLf && contentEnd > at && bytes[contentEnd - 1] == '\r')
            --contentEnd;
        // The line as read: its content, then its line feed; taken in pieces of at most
        // kListLinePiece bytes, the line feed included when it fits.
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
}

} // namespace qv

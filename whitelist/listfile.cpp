#include "listfile.h"

#include <cstring>

namespace qv {
namespace {

bool IsTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One piece of a line as the reader takes it: lower-cased, cut before a comment or line
// end, trimmed. A zero byte ends the piece, as it ends a C string.
void AddPiece(std::string_view piece, EntrySet& entries) {
    std::size_t nul = piece.find('\0');
    if (nul != std::string_view::npos)
        piece = piece.substr(0, nul);
    std::string text(piece);
    entries.rules().lower(text.data());
    text.resize(std::strcspn(text.c_str(), "#\r\n"));
    std::size_t end = text.size();
    while (end > 0 && IsTrimmedSpace(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsTrimmedSpace(text[begin]))
        ++begin;
    if (begin < end)
        entries.Insert(text.substr(begin, end - begin));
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
    // Text-mode input: 0x1A ends the data and CR LF reads as LF (a lone CR stays).
    std::size_t eof = bytes.find('\x1a');
    if (eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    std::string piece;
    piece.reserve(kListLinePiece);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        piece.push_back(c);
        if (c == '\n' || piece.size() == kListLinePiece) {
            AddPiece(piece, entries);
            piece.clear();
        }
    }
    if (!piece.empty())
        AddPiece(piece, entries);
}

} // namespace qv

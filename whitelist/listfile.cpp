#include "listfile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qv {
namespace {

bool IsTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The entry of one piece of a line, as the reader takes it: lower-cased, cut before a zero
// byte, a comment or a line end, trimmed. `piece` is the piece's content within the file's
// buffer; `lineFeed` says whether the piece also holds the line's (virtual) line feed. The
// entry is lower-cased in place and answered as a view of the buffer, or kept in the set's
// storage when the multibyte rules made it longer than its place.
std::string_view PieceEntry(char* piece, std::size_t size, bool lineFeed, bool asciiPlain,
                            bool lowered, EntrySet& entries) {
    if (lowered) {
        // The whole file is ASCII without zero bytes and already lower-cased; `size` is
        // already cut before any "#".
        std::size_t end = size;
        if (const void* cr = std::memchr(piece, '\r', size))
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - piece);
        while (end > 0 && IsTrimmedSpace(piece[end - 1]))
            --end;
        std::size_t begin = 0;
        while (begin < end && IsTrimmedSpace(piece[begin]))
            ++begin;
        return std::string_view(piece + begin, end - begin);
    }
    if (void* nul = std::memchr(piece, '\0', size)) {
        size = static_cast<std::size_t>(static_cast<char*>(nul) - piece);
        lineFeed = false;
    }
    unsigned char seen = 0;
    for (std::size_t i = 0; i < size; ++i)
        seen |= static_cast<unsigned char>(piece[i]);
    char* text = piece;
    std::size_t end;
    char copy[kListLinePiece + 3];
    if (asciiPlain && (seen & 0x80) == 0) {
        // ASCII: lower-cased as the rules would; "#" and CR end the entry (a LF cannot occur).
        end = 0;
        for (; end < size; ++end) {
            char c = piece[end];
            if (c == '#' || c == '\r')
                break;
            if (c >= 'A' && c <= 'Z')
                piece[end] = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        // Through the rules, on the whole piece with its line feed, exactly as a line read
        // from a text stream would be.
        std::memcpy(copy, piece, size);
        std::size_t length = size;
        if (lineFeed)
            copy[length++] = '\n';
        // Two terminators: a double-byte lower-casing takes a lead byte and the byte after
        // it together, so after a final lead byte it steps over the first one.
        copy[length] = '\0';
        copy[length + 1] = '\0';
        entries.rules().lower(copy);
        text = copy;
        end = std::strcspn(copy, "#\r\n");
    }
    while (end > 0 && IsTrimmedSpace(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsTrimmedSpace(text[begin]))
        ++begin;
    if (begin == end)
        return {};
    if (text == piece)
        return std::string_view(piece + begin, end - begin);
    if (end <= size) {
        std::memcpy(piece + begin, copy + begin, end - begin);
        return std::string_view(piece + begin, end - begin);
    }
    std::string& kept = entries.AdoptStorage(std::string(copy + begin, end - begin));
    return kept;
}

// Whether `data` holds only ASCII bytes and no zero byte.
bool IsPlainAscii(const char* data, std::size_t size) {
    if (std::memchr(data, '\0', size))
        return false;
    unsigned char seen = 0;
    for (std::size_t i = 0; i < size; ++i)
        seen |= static_cast<unsigned char>(data[i]);
    return (seen & 0x80) == 0;
}

void LowerAscii(char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        data[i] = static_cast<char>(static_cast<unsigned char>(c - 'A') < 26 ? c + 32 : c);
    }
}

} // namespace

std::string FormatListFile(const EntrySet& entries) {
    std::size_t size = kListFileHeaderSize;
    for (std::string_view entry : entries)
        size += entry.size() + 2;
    std::string out;
    out.reserve(size);
    out.append(kListFileHeader, kListFileHeaderSize);
    for (std::string_view entry : entries) {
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

void ParseListFile(std::string bytes, EntrySet& entries) {
    bool asciiPlain = LowersAsciiPlainly(entries.rules());
    std::string& buffer = entries.AdoptStorage(std::move(bytes));
    // Text-mode input: 0x1A ends the data, and CR LF reads as LF (any other CR stays).
    std::size_t size = buffer.size();
    if (const void* eof = std::memchr(buffer.data(), '\x1a', size))
        size = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer.data());
    char* data = buffer.data();
    // The usual file is plain ASCII: lower-cased at once, then only cut and trimmed.
    bool lowered = asciiPlain && IsPlainAscii(data, size);
    if (lowered)
        LowerAscii(data, size);
    std::vector<std::string_view> batch;
    batch.reserve(static_cast<std::size_t>(std::count(data, data + size, '\n')) + 1);
    std::size_t at = 0;
    std::size_t nextHash = size;
    if (lowered) {
        if (const void* hash = std::memchr(data, '#', size))
            nextHash = static_cast<std::size_t>(static_cast<const char*>(hash) - data);
    }
    while (at < size) {
        const void* found = std::memchr(data + at, '\n', size - at);
        bool hasLf = found != nullptr;
        std::size_t lf =
            hasLf ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        std::size_t contentEnd = lf;
        if (hasLf && contentEnd > at && data[contentEnd - 1] == '\r')
            --contentEnd;
        // The line as read: its content, then its line feed; taken in pieces of at most
        // kListLinePiece bytes, the line feed included when it fits.
        std::size_t content = contentEnd - at;
        std::size_t length = content + (hasLf ? 1 : 0);
        for (std::size_t from = 0; from < length; from += kListLinePiece) {
            std::size_t take = std::min(kListLinePiece, length - from);
            std::size_t begin = std::min(from, content);
            std::size_t pieceEnd = std::min(from + take, content);
            if (lowered) {
                // A comment ends the entry text; the next "#" is looked for once and kept.
                if (nextHash < at + begin) {
                    const void* hash = std::memchr(data + at + begin, '#', size - at - begin);
                    nextHash = hash
                                   ? static_cast<std::size_t>(static_cast<const char*>(hash) - data)
                                   : size;
                }
                pieceEnd = std::max(begin, std::min(pieceEnd, nextHash - at));
            }
            std::string_view entry =
                PieceEntry(data + at + begin, pieceEnd - begin, from + take > content, asciiPlain,
                           lowered, entries);
            if (!entry.empty())
                batch.push_back(entry);
        }
        at = hasLf ? lf + 1 : size;
    }
    entries.AddBatch(batch);
}

} // namespace qv

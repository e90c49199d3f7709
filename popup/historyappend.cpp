/*
 * Appends a line to the history text only if it is new. The search steps over two-byte characters,
 * so a match never starts on a trail byte.
 */
#include "historyappend.h"

#include "textbuf.h"

#include <cstring>

namespace qv {

bool ContainsAtCharacter(const char* text, std::size_t textLength, const char* needle,
                         std::size_t needleLength, LeadBytePredicate isLeadByte) {
    if (needleLength == 0)
        return true;
    if (needleLength > textLength)
        return false;
    std::size_t last = textLength - needleLength;
    for (std::size_t i = 0; i <= last;) {
        if (std::memcmp(text + i, needle, needleLength) == 0)
            return true;
        // Example: with lead bytes from 0x81, the text "\x81A" is tried at 0 and then 2, so the
        // needle "A" is not found on the trail byte at 1.
        bool lead = isLeadByte && isLeadByte(static_cast<unsigned char>(text[i]));
        // A two-byte step may pass last; the loop test then ends the loop, so memcmp never reads
        // past textLength.
        i += lead ? 2 : 1;
    }
    return false;
}

bool AppendHistoryLine(char* buffer, std::size_t size, const char* line, std::size_t lineLength,
                       LeadBytePredicate isLeadByte) {
    if (!buffer || !line || lineLength == 0)
        return false;
    std::size_t length = BoundedLength(buffer, size);
    if (length >= size)
        return false; // no terminator: nothing past the region is ever read or written
    if (ContainsAtCharacter(buffer, length, line, lineLength, isLeadByte))
        return false;
    // The terminator needs a byte of its own.
    if (lineLength >= size - length)
        return false;
    // Example: with size 10 and a text of 5 bytes, a line of at most 4 fits, and the terminator
    // lands at index 9.
    std::memcpy(buffer + length, line, lineLength);
    buffer[length + lineLength] = '\0';
    return true;
}

} // namespace qv

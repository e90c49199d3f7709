/*
 * Holds the bounded C-string helpers. BoundedLength measures a string without reading past a
 * limit. CopyText and AppendText build on it, so every write stays inside the given capacity and
 * ends with a terminator. The ASCII case helpers and the wipe routine work on their own.
 */
#include "textbuf.h"

namespace qv {

std::size_t BoundedLength(const char* text, std::size_t limit) {
    if (!text)
        return 0;
    std::size_t n = 0;
    while (n < limit && text[n] != '\0')
        ++n;
    return n;
}

bool CopyText(char* dst, std::size_t dstSize, const char* src, std::size_t srcLimit) {
    if (!dst || dstSize == 0)
        return false;
    std::size_t n = BoundedLength(src, srcLimit);
    // The terminator needs its own byte, so the text fits only when strictly shorter than dstSize.
    // For example, 5 characters fit in 6 bytes, but 8 characters are cut to 5.
    bool fits = n < dstSize;
    if (!fits)
        n = dstSize - 1;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    dst[n] = '\0';
    return fits;
}

bool AppendText(char* dst, std::size_t dstSize, const char* src) {
    if (!dst || dstSize == 0)
        return false;
    std::size_t used = BoundedLength(dst, dstSize);
    if (used == dstSize) { // no terminator: make it one, drop the rest
        dst[dstSize - 1] = '\0';
        return false;
    }
    // The copy targets the free tail only, so a truncated append still ends at the buffer's last
    // byte with a terminator.
    return CopyText(dst + used, dstSize - used, src);
}

void LowerAscii(char* text) {
    if (!text)
        return;
    for (; *text; ++text) {
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
    }
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    if (!text || !prefix)
        return false;
    // An empty prefix skips the loop and matches any non-null text.
    for (; *prefix; ++prefix, ++text) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b) // also stops at the end of `text`
            return false;
    }
    return true;
}

void SecureWipe(void* data, std::size_t size) {
    // Stores through a volatile pointer must all happen, even into memory never read again.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

} // namespace qv

// Multibyte text rules of a double-byte code page for portable tests: lead bytes 0x81-0x9F
// and 0xE0-0xFC take the next byte with them; a character compares by its one or two byte
// value; lower-casing maps A-Z and the full-width letters 0x8260-0x8279 to 0x8281-0x829A.
#pragma once

#include "entryset.h"

namespace qv::test {

inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

inline int CompareDoubleByte(const char* a, const char* b) {
    auto next = [](const unsigned char*& p) -> unsigned {
        unsigned c = *p;
        if (c == 0)
            return 0;
        ++p;
        if (IsLeadByte(static_cast<unsigned char>(c)) && *p)
            c = (c << 8) | *p++;
        return c;
    };
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        unsigned ca = next(pa), cb = next(pb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

inline void LowerDoubleByte(char* text) {
    auto p = reinterpret_cast<unsigned char*>(text);
    while (*p) {
        if (IsLeadByte(*p) && p[1]) {
            if (p[0] == 0x82 && p[1] >= 0x60 && p[1] <= 0x79)
                p[1] = static_cast<unsigned char>(p[1] + 0x21);
            p += 2;
        } else {
            if (*p >= 'A' && *p <= 'Z')
                *p = static_cast<unsigned char>(*p - 'A' + 'a');
            ++p;
        }
    }
}

inline const TextRules& DoubleByteTextRules() {
    static const TextRules rules{&CompareDoubleByte, &LowerDoubleByte};
    return rules;
}

} // namespace qv::test

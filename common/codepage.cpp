/*
 * Parses a locale's decimal code-page text up to a terminator or size, falling back on non-digits,
 * empty text, zero or values above 65535.
 */
#include "codepage.h"

namespace qv {

unsigned CodePageFromLocaleText(const char* text, std::size_t size, unsigned fallback) {
    if (!text)
        return fallback;
    unsigned page = 0;
    std::size_t i = 0;
    for (; i < size && text[i] != '\0'; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        page = page * 10 + static_cast<unsigned>(text[i] - '0');
        if (page > 65535)
            return fallback;
    }
    return i == 0 || page == 0 ? fallback : page;
}

} // namespace qv

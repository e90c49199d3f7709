// Reading a locale's default ANSI code page, as the locale information gives it (decimal text).
#pragma once

#include <cstddef>

namespace qv {

// The code page `text` (at most `size` bytes, terminated or not) names when it reads as a
// non-zero decimal number below 65536; `fallback` otherwise ("0" is what locales without
// an ANSI code page give).
unsigned CodePageFromLocaleText(const char* text, std::size_t size, unsigned fallback);

} // namespace qv

// The link colours the browser's settings name ("Anchor Color", "Anchor Color Visited"):
// three decimal numbers separated by commas, red, green and blue.
// Portable: no Windows headers.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct LinkRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Parses `text` (up to its first NUL, if any) as "R,G,B". Each part is a decimal number with
// optional blanks around it; each number is taken modulo 256, so "300" gives 44. False (and
// `out` untouched) for anything else: fewer or more than three parts, an empty part, a sign
// or any other character.
bool ParseAnchorColor(std::string_view text, LinkRgb* out);

} // namespace qv

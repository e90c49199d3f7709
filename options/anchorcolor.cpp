/*
 * Parses "R,G,B" colour texts. ParseAnchorColor splits the text at commas into exactly three
 * parts, and ParseComponent checks and reduces each part to one byte.
 */
#include "anchorcolor.h"

namespace qv {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// One decimal number with optional blanks around it, modulo 256; the whole of `part`.
bool ParseComponent(std::string_view part, std::uint8_t* out) {
    std::size_t i = 0;
    while (i < part.size() && IsBlank(part[i]))
        ++i;
    std::size_t digits = 0;
    unsigned value = 0;
    // Reducing at each step keeps the value below 256, so value*10+9 stays under 2569. For "300"
    // the steps give 3, then 30, then 300 % 256 = 44.
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i, ++digits)
        value = (value * 10 + static_cast<unsigned>(part[i] - '0')) % 256; // never overflows
    while (i < part.size() && IsBlank(part[i]))
        ++i;
    // No digits rejects an empty or all-blank part. A leftover character rejects a sign, a blank
    // between digits such as "1 2", or any other text.
    if (digits == 0 || i != part.size())
        return false;
    *out = static_cast<std::uint8_t>(value);
    return true;
}

} // namespace

bool ParseAnchorColor(std::string_view text, LinkRgb* out) {
    // A terminator carried inside the view ends the text, so anything after it is ignored.
    std::size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    std::uint8_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::size_t comma = text.find(',');
        bool last = i == 2;
        // For "1,2" the second pass finds no comma before the last part and fails. For "1,2,3,4"
        // the third pass still finds a comma and fails.
        if (last != (comma == std::string_view::npos))
            return false; // fewer or more than three parts
        if (!ParseComponent(last ? text : text.substr(0, comma), &parts[i]))
            return false;
        if (!last)
            text.remove_prefix(comma + 1);
    }
    // `out` is written only after all three parts parse, so a failure leaves it untouched.
    out->red = parts[0];
    out->green = parts[1];
    out->blue = parts[2];
    return true;
}

} // namespace qv

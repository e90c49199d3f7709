// Any registry text: no read outside the input, and a value that parses prints back as the
// same three numbers modulo 256.
#include "anchorcolor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qv::LinkRgb rgb;
    if (!qv::ParseAnchorColor(text, &rgb))
        return 0;
    char again[16];
    std::snprintf(again, sizeof again, "%u,%u,%u", rgb.red, rgb.green, rgb.blue);
    qv::LinkRgb twice;
    if (!qv::ParseAnchorColor(again, &twice) || twice.red != rgb.red || twice.green != rgb.green ||
        twice.blue != rgb.blue)
        std::abort();
    return 0;
}

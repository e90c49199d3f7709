// The hand cursor of the hyperlinks, drawn here and turned into the two bit planes of a
// monochrome cursor when the program is compiled.
#include "hyperlink.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {
namespace {

constexpr int kSize = 32;
constexpr int kPlaneBytes = kSize * kSize / 8; // 128

// 'X' black outline, 'o' white, anything else transparent; rows not listed are transparent.
constexpr const char* kHand[] = {
    "     XX",           "    XooX",          "    XooX",          "    XooX",
    "    XooX",          "    XooXXX",        "    XooXooXXX",     "    XooXooXooXX",
    " XX XooXooXooXoX",  "XooXXooooooooXoX",  "XoooXoooooooooooX", " XooXoooooooooooX",
    "  XoXoooooooooooX", "  XoooooooooooooX", "   XooooooooooooX", "   XoooooooooooX",
    "    XooooooooooX",  "    XoooooooooX",   "     XooooooooX",   "     XooooooooX",
    "     XXXXXXXXXX",
};
constexpr int kRows = sizeof kHand / sizeof kHand[0];

struct Planes {
    std::array<std::uint8_t, kPlaneBytes> andPlane{};
    std::array<std::uint8_t, kPlaneBytes> xorPlane{};
};

// The AND plane keeps the screen (1) where the picture is transparent; the XOR plane then
// turns the kept black into white (1) where the picture is white.
constexpr Planes MakePlanes() {
    Planes p;
    for (int y = 0; y < kSize; ++y) {
        const char* row = y < kRows ? kHand[y] : "";
        bool ended = false;
        for (int x = 0; x < kSize; ++x) {
            char c = ' ';
            if (!ended && row[x] == '\0')
                ended = true;
            if (!ended)
                c = row[x];
            std::size_t byte = static_cast<std::size_t>(y * kSize / 8 + x / 8);
            auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            if (c != 'X' && c != 'o')
                p.andPlane[byte] = static_cast<std::uint8_t>(p.andPlane[byte] | bit);
            if (c == 'o')
                p.xorPlane[byte] = static_cast<std::uint8_t>(p.xorPlane[byte] | bit);
        }
    }
    return p;
}

constexpr Planes kHandPlanes = MakePlanes();
static_assert(kHandPlanes.andPlane.size() == 128 && kHandPlanes.xorPlane.size() == 128);

} // namespace

HCURSOR CreateHandCursor(HINSTANCE instance) {
    return CreateCursor(instance, 5, 0, kSize, kSize, kHandPlanes.andPlane.data(),
                        kHandPlanes.xorPlane.data());
}

} // namespace qv

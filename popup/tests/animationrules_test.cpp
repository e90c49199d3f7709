#include "animationrules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace qv {
namespace {

bool Flash(const std::wstring& classid) {
    return IsFlashClassId(classid.data(), classid.size());
}

bool Swf(const std::wstring& src) {
    return IsFlashSource(src.data(), src.size());
}

TEST(AnimationRules, FlashClassIdIsComparedInUpperCase) {
    EXPECT_TRUE(Flash(L"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000"));
    EXPECT_TRUE(Flash(L"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000"));
    EXPECT_TRUE(Flash(L"ClSiD:D27cdb6E-aE6D-11cF-96B8-444553540000"));
    EXPECT_FALSE(Flash(L"D27CDB6E-AE6D-11CF-96B8-444553540000"));         // no prefix
    EXPECT_FALSE(Flash(L"CLSID:{D27CDB6E-AE6D-11CF-96B8-444553540000}")); // braces
    EXPECT_FALSE(Flash(L"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000 "));  // trailing blank
    EXPECT_FALSE(Flash(L"CLSID:D27CDB6E-AE6D-11CF-96B8-44455354000"));    // one short
    EXPECT_FALSE(Flash(L"CLSID:166B1BCA-3F9C-11CF-8075-444553540000"));   // another control
    EXPECT_FALSE(Flash(L""));
    EXPECT_FALSE(IsFlashClassId(nullptr, 0));
    // Only the given length counts: a longer buffer behind it is not read.
    std::wstring padded = L"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000XYZ";
    EXPECT_TRUE(IsFlashClassId(padded.data(), padded.size() - 3));
    // A character outside ASCII never upper-cases into the id.
    std::wstring wide = L"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000";
    wide[0] = static_cast<wchar_t>(0x0441); // Cyrillic small es, looks like c
    EXPECT_FALSE(Flash(wide));
}

TEST(AnimationRules, FlashSourceIsTheExtensionAfterTheLastDot) {
    struct Case {
        const wchar_t* src;
        bool flash;
    } cases[] = {
        {L"movie.swf", true},
        {L"http://ads.example.com/banner.SwF", true},
        {L"/a.b.c/MOVIE.SWF", true},
        {L".swf", true},
        {L"movie.swf?loop=1", false}, // the query follows the last dot
        {L"movie.swf#x", false},
        {L"movie.swfx", false},
        {L"movie.sw", false},
        {L"movie.gif", false},
        {L"movie_swf", false}, // no dot
        {L"swf", false},
        {L"", false},
        {L"movie.swf.", false},
        {L"http://x.swf/movie", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.flash, Swf(c.src)) << std::string(c.src, c.src + std::wstring(c.src).size());
    EXPECT_FALSE(IsFlashSource(nullptr, 0));
    std::wstring longName(100000, L'a');
    EXPECT_TRUE(Swf(longName + L".swf"));
    EXPECT_FALSE(Swf(longName));
}

TEST(AnimationRules, OnlyImagesLargerThan15By15AreHidden) {
    EXPECT_TRUE(IsLargeEnoughToHide(16, 16));
    EXPECT_FALSE(IsLargeEnoughToHide(15, 100));
    EXPECT_FALSE(IsLargeEnoughToHide(100, 15));
    EXPECT_FALSE(IsLargeEnoughToHide(15, 15));
    EXPECT_FALSE(IsLargeEnoughToHide(0, 0));
    EXPECT_FALSE(IsLargeEnoughToHide(-20, 100));
    EXPECT_TRUE(IsLargeEnoughToHide(468, 60));
}

TEST(AnimationRules, OnlyGifAndTiffFilesAreDecodedForFrames) {
    struct Case {
        std::string head;
        bool candidate;
    } cases[] = {
        {"GIF89a\x10\x00", true},
        {"GIF87a", true},
        {std::string("II*\0\x08\0\0\0", 8), true}, // TIFF, little-endian
        {std::string("MM\0*\0\0\0\x08", 8), true}, // TIFF, big-endian
        {"GIF89", false},                          // cut short
        {"GIF88a", false},
        {"gif89a", false},
        {"\xFF\xD8\xFF\xE0", false}, // JPEG
        {"\x89PNG\r\n\x1A\n", false},
        {"BM", false},
        {"<html>", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.candidate,
                  MayHoldSeveralFrames(reinterpret_cast<const unsigned char*>(c.head.data()),
                                       c.head.size()))
            << c.head;
    EXPECT_FALSE(MayHoldSeveralFrames(nullptr, 8));
}

std::string Fixture(const char* name) {
    std::ifstream in(std::string(QV_IMAGES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Images(const std::string& bytes, int stopAt = 100) {
    return CountGifImages(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          stopAt);
}

TEST(AnimationRules, GifImagesAreCountedFromTheirBlocks) {
    // Frame counts of the fixtures as ImageMagick's identify lists them.
    EXPECT_EQ(2, Images(Fixture("anim16.gif")));
    EXPECT_EQ(2, Images(Fixture("anim15x100.gif")));
    EXPECT_EQ(1, Images(Fixture("still.gif")));
    EXPECT_EQ(0, Images(Fixture("photo.jpg")));
    EXPECT_EQ(0, Images(Fixture("empty.gif")));
    EXPECT_EQ(0, Images(Fixture("notimage.gif")));
    EXPECT_LT(Images(Fixture("truncated.gif")), 3) << "cut inside its frames";
    EXPECT_EQ(1, Images(Fixture("anim16.gif"), 1)) << "stops once it has seen enough";

    // Every shorter piece of an animated GIF counts only the images it holds whole, and
    // reading never goes past the piece (checked by the sanitizers).
    std::string anim = Fixture("anim16.gif");
    ASSERT_FALSE(anim.empty());
    int last = 0;
    for (std::size_t n = 0; n <= anim.size(); ++n) {
        std::string piece = anim.substr(0, n);
        int count = CountGifImages(reinterpret_cast<const unsigned char*>(piece.data()), n, 100);
        EXPECT_GE(count, last) << n;
        EXPECT_LE(count, 2) << n;
        last = count;
    }
    EXPECT_EQ(2, last);

    // A hand-made GIF: header, no global table, two 1 x 1 images with local tables.
    std::string made("GIF89a\x01\0\x01\0\0\0\0", 13);
    std::string image("\x2C\0\0\0\0\x01\0\x01\0\x80"
                      "\0\0\0\xFF\xFF\xFF"
                      "\x02\x02\x44\x01\0",
                      21);
    std::string comment("\x21\xFE\x03" "abc\0", 7);
    EXPECT_EQ(2, Images(made + comment + image + image + "\x3B"));
    EXPECT_EQ(1, Images(made + image + "\x3B" + image)) << "nothing after the trailer";
    EXPECT_EQ(1, Images(made + image + "\x99" + image)) << "an unknown block ends it";
    std::string hugeTable = made;
    hugeTable[10] = static_cast<char>(0x87); // announces 768 bytes that are not there
    EXPECT_EQ(0, Images(hugeTable + image));
    EXPECT_EQ(0, CountGifImages(nullptr, 100, 2));
}

TEST(AnimationRules, AutomaticFlagsFollowTheTwoOptions) {
    EXPECT_EQ(0, AutomaticHideFlags(0, 0));
    EXPECT_EQ(1, AutomaticHideFlags(1, 0));
    EXPECT_EQ(2, AutomaticHideFlags(0, 1));
    EXPECT_EQ(3, AutomaticHideFlags(1, 1));
    EXPECT_EQ(3, AutomaticHideFlags(7, -1)); // any non-zero value is on
}

TEST(AnimationRules, ShortcutFirstPressWithExactModifiers) {
    const std::int32_t ctrlShiftH = 0x0300 | 'H';
    constexpr std::uint32_t kUp = 0xC0000001u;     // released (bits 31 and 30)
    constexpr std::uint32_t kRepeat = 0x40000001u; // auto-repeat
    struct Case {
        int code;
        unsigned vk;
        std::uint32_t flags;
        int modifiers;
        std::int32_t hotkey;
        long ready;
        bool fires;
        const char* what;
    } cases[] = {
        {0, 'H', 1, 3, ctrlShiftH, 1, true, "CTRL+SHIFT+H"},
        {3, 'H', 1, 3, ctrlShiftH, 1, true, "HC_NOREMOVE is a press too"},
        {0, 'H', 1, 2, ctrlShiftH, 1, false, "CTRL+H"},
        {0, 'H', 1, 7, ctrlShiftH, 1, false, "CTRL+SHIFT+ALT+H"},
        {0, 'H', 1, 0, ctrlShiftH, 1, false, "H alone"},
        {0, 'J', 1, 3, ctrlShiftH, 1, false, "another key"},
        {0, 'H', kRepeat, 3, ctrlShiftH, 1, false, "auto-repeat"},
        {0, 'H', kUp, 3, ctrlShiftH, 1, false, "release"},
        {0, 'H', 0x80000001u, 3, ctrlShiftH, 1, false, "release without the repeat bit"},
        {-1, 'H', 1, 3, ctrlShiftH, 1, false, "negative hook code"},
        {0, 'H', 1, 3, ctrlShiftH, 0, false, "page not ready"},
        {0, 'H', 1, 3, 0, 1, false, "no shortcut"},
        {0, 0, 1, 0, 0, 1, false, "no shortcut, key 0"},
        {0, 'H', 1, 0, 'H', 1, true, "a shortcut without modifiers"},
        {0, 0x77, 1, 4, 0x0477, 1, true, "ALT+F8"},
        // The extended-key bit of the hot-key control is part of the exact comparison.
        {0, 0x2E, 1, 2, 0x0A2E, 1, false, "CTRL+DEL stored with the extended bit"},
    };
    for (const Case& c : cases) {
        Keystroke key;
        key.code = c.code;
        key.virtualKey = c.vk;
        key.flags = c.flags;
        key.modifiers = c.modifiers;
        EXPECT_EQ(c.fires, IsHideAnimationsShortcut(key, c.hotkey, c.ready)) << c.what;
    }
}

} // namespace
} // namespace qv

#include "animationrules.h"

namespace qv {
namespace {

wchar_t UpperAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// `text` (length `length`) equals the upper-case ASCII `upper` once its a-z are upper-cased.
bool EqualsUpper(const wchar_t* text, std::size_t length, const char* upper) {
    std::size_t i = 0;
    for (; i < length && upper[i]; ++i)
        if (UpperAscii(text[i]) != static_cast<wchar_t>(upper[i]))
            return false;
    return i == length && upper[i] == '\0';
}

constexpr std::uint32_t kKeyReleased = 0x80000000u;
constexpr std::uint32_t kKeyRepeat = 0x40000000u;

} // namespace

int AutomaticHideFlags(std::int32_t blockFlash, std::int32_t blockImages) {
    return (blockFlash ? kHideFlash : 0) + (blockImages ? kHideAnimatedImages : 0);
}

bool IsFlashClassId(const wchar_t* classid, std::size_t length) {
    return classid && EqualsUpper(classid, length, "CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000");
}

bool IsFlashSource(const wchar_t* src, std::size_t length) {
    if (!src)
        return false;
    for (std::size_t i = length; i > 0; --i)
        if (src[i - 1] == L'.')
            return EqualsUpper(src + i - 1, length - (i - 1), ".SWF");
    return false;
}

bool IsLargeEnoughToHide(long width, long height) {
    return width > 15 && height > 15;
}

bool MayHoldSeveralFrames(const unsigned char* head, std::size_t length) {
    if (!head)
        return false;
    auto starts = [&](const char* signature, std::size_t n) {
        if (length < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (head[i] != static_cast<unsigned char>(signature[i]))
                return false;
        return true;
    };
    return starts("GIF87a", 6) || starts("GIF89a", 6) || starts("II*\0", 4) || starts("MM\0*", 4);
}

namespace {

// Skips a chain of data sub-blocks starting at `at`; false when it runs past the end.
bool SkipSubBlocks(const unsigned char* data, std::size_t length, std::size_t& at) {
    while (at < length) {
        std::size_t size = data[at++];
        if (size == 0)
            return true;
        if (size > length - at)
            return false;
        at += size;
    }
    return false;
}

// Size in bytes of a color table announced by a packed field.
std::size_t ColorTableSize(unsigned char packed) {
    return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0u;
}

} // namespace

int CountGifImages(const unsigned char* data, std::size_t length, int stopAt) {
    constexpr std::size_t kHeader = 6 + 7; // signature and version, logical screen descriptor
    if (!data || length < kHeader || data[0] != 'G' || !MayHoldSeveralFrames(data, 6))
        return 0; // the signature test passes "GIF87a" and "GIF89a" only, among G... bytes
    std::size_t at = kHeader;
    std::size_t table = ColorTableSize(data[10]);
    if (table > length - at)
        return 0;
    at += table;
    int images = 0;
    while (at < length && images < stopAt) {
        unsigned char block = data[at++];
        if (block == 0x3B) // trailer
            break;
        if (block == 0x21) { // extension: its label, then sub-blocks
            if (at >= length)
                break;
            ++at;
            if (!SkipSubBlocks(data, length, at))
                break;
        } else if (block == 0x2C) { // image descriptor, color table, code size, data
            if (length - at < 9)
                break;
            std::size_t local = ColorTableSize(data[at + 8]);
            at += 9;
            if (local > length - at)
                break;
            at += local;
            if (at >= length)
                break;
            ++at; // LZW minimum code size
            if (!SkipSubBlocks(data, length, at))
                break;
            ++images;
        } else {
            break; // not a GIF block: what came before is all there is
        }
    }
    return images;
}

bool IsHideAnimationsShortcut(const Keystroke& key, std::int32_t blockAnimHotkey,
                              long documentReady) {
    if (documentReady != 1 || key.code < 0 || (key.flags & (kKeyReleased | kKeyRepeat)))
        return false;
    if (blockAnimHotkey == 0)
        return false;
    unsigned hotkey = static_cast<std::uint32_t>(blockAnimHotkey);
    return key.virtualKey == (hotkey & 0xFFu) &&
           static_cast<unsigned>(key.modifiers) == ((hotkey >> 8) & 0xFFu);
}

} // namespace qv

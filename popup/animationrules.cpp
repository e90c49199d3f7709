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

// The rules of animation hiding that need no browser: which OBJECT is a Flash movie, which
// EMBED source is a Flash file, which images are big enough to hide, and when a keystroke is
// the hide-animations shortcut. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Bits of the flags argument of HideAnimations.
constexpr int kHideFlash = 1;
constexpr int kHideAnimatedImages = 2;

// The flags an automatic trigger passes: Flash when BlockFlash is on, plus animated images
// when BlockImages is on.
int AutomaticHideFlags(std::int32_t blockFlash, std::int32_t blockImages);

// Whether an OBJECT's classid (`length` characters, no terminator needed) names the Flash
// control: compared in upper case with "CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000".
bool IsFlashClassId(const wchar_t* classid, std::size_t length);

// Whether an EMBED's src (`length` characters) ends in a Flash file: the part from its last
// "." to the end is ".swf" in any letter case. A query after the extension, or no dot at all,
// does not match.
bool IsFlashSource(const wchar_t* src, std::size_t length);

// Animated images are hidden only when both sides are more than 15 pixels.
bool IsLargeEnoughToHide(long width, long height);

// Whether a file starting with these bytes (`length` of them, at most the first 8 are read)
// can hold more than one frame for GDI+: only GIF (frames in time) and TIFF (pages) can. Other
// images, and files that are no image at all, need not be decoded to know they are still.
bool MayHoldSeveralFrames(const unsigned char* head, std::size_t length);

// The number of images in a GIF file's bytes, counting no further than `stopAt`: each image
// descriptor whose color table and data blocks lie wholly inside the bytes counts. 0 for
// bytes that are not a GIF. Reads nothing past `length`.
int CountGifImages(const unsigned char* data, std::size_t length, int stopAt);

// Modifier bits of the hot-key format: the second byte of BlockAnimHotkey.
constexpr int kHotkeyShift = 1;
constexpr int kHotkeyControl = 2;
constexpr int kHotkeyAlt = 4;

// One keystroke as a WH_KEYBOARD hook sees it.
struct Keystroke {
    int code = 0;            // the hook code; negative ones must be passed on untouched
    unsigned virtualKey = 0; // wParam
    std::uint32_t flags = 0; // lParam: bit 31 key released, bit 30 already down (a repeat)
    int modifiers = 0;       // kHotkeyShift | kHotkeyControl | kHotkeyAlt held now
};

// Whether the keystroke is the first press of the shortcut `blockAnimHotkey` (0: none) while
// the page is ready: virtual key equal to its low byte, modifiers equal to its second byte.
bool IsHideAnimationsShortcut(const Keystroke& key, std::int32_t blockAnimHotkey,
                              long documentReady);

} // namespace qv

// Any classid or src text of any length, any file bytes: the rules read only what they are
// given.
#include "animationrules.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes make one UTF-16 code unit, as a BSTR from a page would hold.
    std::vector<wchar_t> text(size / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
    bool swf = qv::IsFlashSource(text.data(), text.size());
    bool flash = qv::IsFlashClassId(text.data(), text.size());
    // A Flash source always ends in the four characters of the extension.
    if (swf && (text.size() < 4 || (text[text.size() - 1] | 0x20) != L'f'))
        __builtin_trap();
    if (flash && text.size() != 42)
        __builtin_trap();
    // The same bytes as the start of an image file.
    int images = qv::CountGifImages(data, size, 1000);
    if (images < 0 || (images > 0 && !qv::MayHoldSeveralFrames(data, size)))
        __builtin_trap();
    return 0;
}

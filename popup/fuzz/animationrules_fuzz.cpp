// Any classid or src text of any length: the rules read only the characters they are given.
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
    return 0;
}

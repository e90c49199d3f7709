// Percent decoding and address splitting as the white list match uses them: bounded output,
// parts that are views into the text.
#include "url.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool Inside(std::string_view part, std::string_view text) {
    return part.empty() ||
           (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    char decoded[64];
    // Decoding never lengthens the text, its size is announced exactly, and the result is
    // always terminated in the buffer.
    const bool fits = qv::PercentDecode(text, decoded, sizeof decoded);
    const std::size_t expected = qv::PercentDecodedSize(text);
    if (expected > size || fits != (expected < sizeof decoded) ||
        (fits && std::memchr(decoded, '\0', expected) == nullptr && decoded[expected] != '\0'))
        std::abort();
    qv::UrlParts p;
    if (qv::SplitUrl(text, p)) {
        for (std::string_view part :
             {p.scheme, p.userInfo, p.user, p.password, p.host, p.port, p.path, p.extra})
            if (!Inside(part, text))
                std::abort();
        if (p.scheme.empty())
            std::abort();
    }
    return 0;
}

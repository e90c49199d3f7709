// Percent decoding and address splitting as the white list match uses them: bounded output,
// parts that are views into the text and within their limits.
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
    // Decoding never lengthens the text and the result is always terminated in the buffer.
    if (qv::PercentDecodeStrict(text, decoded, sizeof decoded) &&
        std::strlen(decoded) > std::min(size, sizeof decoded - 1))
        std::abort();
    qv::UrlParts p;
    if (qv::SplitUrl(text, p)) {
        for (std::string_view part :
             {p.scheme, p.user, p.password, p.host, p.port, p.path, p.extra})
            if (!Inside(part, text))
                std::abort();
        if (p.scheme.empty() || p.scheme.size() > qv::kUrlSchemeMax ||
            p.host.size() > qv::kUrlHostMax || p.user.size() > qv::kUrlUserMax ||
            p.password.size() > qv::kUrlPasswordMax || p.path.size() > qv::kUrlPathMax ||
            p.extra.size() > qv::kUrlExtraMax)
            std::abort();
    }
    return 0;
}

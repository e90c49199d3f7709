#include "urlmatch.h"

#include "url.h"

#include <cstring>

namespace qv {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

} // namespace

bool IsUrlCovered(const EntrySet& entries, std::string_view text, std::size_t* lookups) {
    if (lookups)
        *lookups = 0;
    // The scheme does not take part in the match: text before "http://" (or "https://")
    // is dropped, and bare host names get "http://" in front.
    bool prefixHttp = false;
    std::size_t at = text.find(kHttp);
    if (at == std::string_view::npos)
        at = text.find(kHttps);
    if (at != std::string_view::npos)
        text.remove_prefix(at);
    else
        prefixHttp = true;

    // The decoded address never grows; anything that does not fit the decode buffer fails.
    char decoded[kDecodedUrlMax];
    std::size_t room = sizeof decoded;
    char* out = decoded;
    if (prefixHttp) {
        std::memcpy(decoded, kHttp.data(), kHttp.size());
        out += kHttp.size();
        room -= kHttp.size();
    }
    if (!PercentDecodeStrict(text, out, room))
        return false;

    // A decoded zero byte ends the address, as it ends a C string.
    UrlParts parts;
    if (!SplitUrl(std::string_view(decoded), parts))
        return false;

    char key[kUrlHostMax + kUrlPathMax + 1];
    std::size_t keyLength = parts.host.copy(key, parts.host.size());
    if (parts.path != "/")
        keyLength += parts.path.copy(key + keyLength, parts.path.size());
    key[keyLength] = '\0';

    for (;;) {
        if (lookups)
            ++*lookups;
        if (entries.Contains(key))
            return true;
        char* slash = std::strrchr(key, '/');
        if (!slash)
            return false;
        *slash = '\0';
    }
}

} // namespace qv

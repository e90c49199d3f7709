#include "urlmatch.h"

#include "url.h"

#include <cstring>
#include <string>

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
    std::string prefixed;
    std::size_t at = text.find(kHttp);
    if (at == std::string_view::npos)
        at = text.find(kHttps);
    if (at != std::string_view::npos) {
        text.remove_prefix(at);
    } else {
        if (PercentDecodedSize(text) + kHttp.size() >= kDecodedUrlMax)
            return false;
        prefixed.reserve(kHttp.size() + text.size());
        prefixed.append(kHttp).append(text);
        text = prefixed;
    }

    // The address is split first and each part decoded on its own, so no escape can move
    // the host's boundary; the limits apply to the decoded parts.
    UrlParts parts;
    if (PercentDecodedSize(text) >= kDecodedUrlMax || !SplitUrl(text, parts) ||
        !WithinComponentLimits(parts))
        return false;

    char key[kUrlHostMax + kUrlPathMax + 1];
    if (!DecodeHost(parts.host, key, kUrlHostMax + 1))
        return false;
    std::size_t keyLength = std::strlen(key);
    if (!PercentDecode(parts.path, key + keyLength, sizeof key - keyLength))
        return false;
    // A path of only "/" adds nothing; a decoded zero byte ends the key, as it ends a C string.
    if (std::strcmp(key + keyLength, "/") == 0)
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

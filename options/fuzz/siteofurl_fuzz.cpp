// The sites the White List and History pages take from untrusted addresses and from the
// shared history text: never past the input, never the user information or port, never a
// byte that would break the list file's lines.
#include "siteofurl.h"

#include "url.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool HasLineBreakingByte(std::string_view text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '#')
            return true;
    }
    return false;
}

bool HasUpperCase(std::string_view text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z')
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    std::string site;
    if (qv::SiteOfUrl(url, site)) {
        // The host part is the address's own decoded host, whatever came before an "@" or
        // after the port's ":"; the path is decoded and bounded.
        char host[qv::kUrlHostMax + 1];
        qv::SiteHostOfUrl(std::string(url), host, sizeof host);
        const std::size_t hostLength = std::strlen(host);
        if (hostLength == 0 || site.compare(0, hostLength, host) != 0 ||
            (site.size() > hostLength && site[hostLength] != '/' && site[hostLength] != '\\') ||
            site.size() > qv::kUrlHostMax + qv::kUrlPathMax || HasLineBreakingByte(site))
            std::abort();
        const std::string_view cut = qv::CutAtLastSlash(site);
        if (cut.size() < hostLength || site.compare(0, cut.size(), cut) != 0)
            std::abort();
    } else if (!site.empty()) {
        std::abort();
    }

    std::string suggestion;
    if (qv::SuggestionOfUrl(url, suggestion) &&
        (suggestion.empty() || HasUpperCase(suggestion) || HasLineBreakingByte(suggestion)))
        std::abort();

    // The same bytes as a shared history buffer without its terminator.
    for (const std::string& shown : qv::HistorySites(url.data(), url.size())) {
        if (shown.empty() || HasUpperCase(shown) || HasLineBreakingByte(shown) ||
            shown.front() == ' ' || shown.back() == ' ')
            std::abort();
    }
    return 0;
}

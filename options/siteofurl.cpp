/*
 * Finds the site an address names, which is the decoded host followed by the decoded path, and the
 * shorter lower-cased form that suggestions and the history show. SiteOfUrl checks the split
 * parts, their limits and the scheme before decoding into fixed stack buffers. CutAtLastSlash
 * drops the last path segment, and ShortSite chains the two and lower-cases the result.
 * SuggestionOfUrl feeds ShortSite one address, and HistorySites feeds it each line of the history
 * text.
 */
#include "siteofurl.h"

#include "textbuf.h"
#include "url.h"

#include <algorithm>

namespace qv {
namespace {

// `lower` must already be lower case; only ASCII A-Z in `text` is folded, and every other byte
// must match exactly.
bool EqualsNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

void LowerInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The shortened, lower-cased site of `url`, as the suggestions and the history show it.
bool ShortSite(std::string_view url, std::string& out) {
    std::string site;
    if (!SiteOfUrl(url, site))
        return false;
    out.assign(CutAtLastSlash(site));
    LowerInPlace(out);
    return true;
}

} // namespace

bool SiteOfUrl(std::string_view url, std::string& site) {
    site.clear();
    UrlParts parts;
    if (!SplitUrl(url, parts) || !WithinComponentLimits(parts) ||
        !(EqualsNoCase(parts.scheme, "http") || EqualsNoCase(parts.scheme, "https")) ||
        parts.host.empty())
        return false;
    char host[kUrlHostMax + 1];
    if (!DecodeHost(parts.host, host, sizeof host) || host[0] == '\0')
        return false;
    // The path's decoded size was bounded above, so it fits.
    char path[kUrlPathMax + 1];
    if (!PercentDecode(parts.path, path, sizeof path))
        return false;
    // The loop runs over the decoded size rather than up to a terminator, so a zero byte decoded
    // from %00 is checked as well and rejected for being below 0x20.
    const std::size_t pathLength = PercentDecodedSize(parts.path);
    for (std::size_t i = 0; i < pathLength; ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A control byte, DEL or '#' cannot be kept on a line of the list file, so an address
        // whose path decodes %23 to '#' has no site.
        if (c < 0x20 || c == 0x7f || c == '#')
            return false;
    }
    site.assign(host).append(path, pathLength);
    return true;
}

std::string_view CutAtLastSlash(std::string_view site) {
    std::size_t slash = site.rfind('/');
    // A '/' at position 0 would leave nothing behind, so such a site stays whole, as does one with
    // no '/'.
    if (slash == std::string_view::npos || slash == 0)
        return site;
    return site.substr(0, slash);
}

bool SuggestionOfUrl(std::string_view url, std::string& suggestion) {
    suggestion.clear();
    std::string lower(url);
    LowerInPlace(lower);
    std::size_t at = lower.find("http://");
    std::string_view text(lower);
    if (at != std::string::npos && at > 0)
        text.remove_prefix(at);
    return ShortSite(text, suggestion);
}

std::vector<std::string> HistorySites(const char* buffer, std::size_t capacity) {
    std::vector<std::string> sites;
    std::string_view text(buffer, BoundedLength(buffer, capacity));
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // This removes the line and its line feed; the last line may have no feed, so npos removes
        // the rest, and runs of feeds give empty lines that are skipped.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string site;
        if (line.empty() || !ShortSite(line, site))
            continue;
        // Blanks decoded from the host or path are trimmed from both ends, and a site that trims
        // to nothing is left out.
        std::string_view shown = Trimmed(site);
        if (!shown.empty())
            sites.emplace_back(shown);
    }
    // The history appends, so its last line is the newest.
    std::reverse(sites.begin(), sites.end());
    return sites;
}

} // namespace qv

// Splitting and decoding of page addresses. Portable: no Windows headers.
//
// An address is split first and each component decoded on its own afterwards, so an escape
// such as "%2F" or "%40" can never move the boundary of the host.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv {

// Component limits of a split address, in bytes.
constexpr std::size_t kUrlSchemeMax = 32;
constexpr std::size_t kUrlHostMax = 256;
constexpr std::size_t kUrlUserMax = 128;
constexpr std::size_t kUrlPasswordMax = 128;
constexpr std::size_t kUrlPathMax = 2048;
constexpr std::size_t kUrlExtraMax = 2048;

// The parts of an address, as views into the text that was split, still encoded.
struct UrlParts {
    std::string_view scheme;   // without the colon
    std::string_view userInfo; // everything before the last "@" of the authority
    std::string_view user;     // user info up to its first ":"
    std::string_view password; // user info after its first ":"
    std::string_view host;     // empty for addresses without an authority (about:, file:///)
    std::string_view port;     // after the ":" that follows the host; not checked
    std::string_view path;     // from the end of the authority up to "?" or "#"
    std::string_view extra;    // from "?" or "#" to the end
};

// Splits `url` into its parts without decoding anything. The authority runs from "//" to the
// first "/", "\", "?" or "#"; the host is what follows its last "@", up to the ":" of the
// port (a bracketed literal such as "[2001:db8::1]" keeps its colons). False only when the
// address has no valid scheme; no component limit applies here.
bool SplitUrl(std::string_view url, UrlParts& parts);

// Whether the parts of a split address are within the component limits, measured on their
// decoded sizes, and the user information is well formed (no second "@", no password
// without a user name). The port is not checked: nothing compares it.
bool WithinComponentLimits(const UrlParts& parts);

// Decodes %XX escapes into bytes; a "%" not followed by two hex digits stands for itself.
// Writes at most dstSize - 1 bytes and a terminator; false when the result did not fit.
bool PercentDecode(std::string_view src, char* dst, std::size_t dstSize);

// How many bytes PercentDecode writes for `src`, terminator not counted.
std::size_t PercentDecodedSize(std::string_view src);

// Decodes a host as SplitUrl found it. False when the decoded host is longer than
// kUrlHostMax or than hostSize - 1, or holds a byte no host name may hold: "/", "\", "@",
// "#", "?", a space, a control character or NUL, a ":" or bracket outside an enclosing
// "[...]" literal. `host` is then empty.
bool DecodeHost(std::string_view rawHost, char* host, std::size_t hostSize);

// The decoded host of `url`, as a page's site host. Writes an empty string when the address
// has no host, has no scheme or its host is rejected by DecodeHost.
void SiteHostOfUrl(std::string_view url, char* host, std::size_t hostSize);

} // namespace qv

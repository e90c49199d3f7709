// Splitting and decoding of page addresses. Portable: no Windows headers.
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

// The parts of an address, as views into the text that was split.
struct UrlParts {
    std::string_view scheme; // without the colon
    std::string_view user;
    std::string_view password;
    std::string_view host;  // empty for addresses without an authority (about:, file:///)
    std::string_view port;  // digits only, may be empty
    std::string_view path;  // from the first "/" of the path, up to "?" or "#"
    std::string_view extra; // from "?" or "#" to the end
};

// Splits `url` into its parts. False when it has no scheme, a part is over its limit,
// the port is not a number, or the user name and password part is malformed.
bool SplitUrl(std::string_view url, UrlParts& parts);

// Decodes %XX escapes into bytes. A "%" not followed by two hex digits is kept as it is.
// Writes at most dstSize - 1 bytes and a terminator; false when the result did not fit.
bool PercentDecode(std::string_view src, char* dst, std::size_t dstSize);

// Strict form: false also for a "%" without two hex digits after it.
bool PercentDecodeStrict(std::string_view src, char* dst, std::size_t dstSize);

// The host of `url` after percent-decoding, as a page's site host. Writes an empty string
// when the address has no host or cannot be split (over-long parts included).
void SiteHostOfUrl(std::string_view url, char* host, std::size_t hostSize);

} // namespace qv

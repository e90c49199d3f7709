/*
 * Splits a URL into undecoded views and decodes parts only afterwards, so an escape can never move
 * a boundary. SplitUrl finds each boundary on the raw text. PercentDecode and PercentDecodedSize
 * both rely on EscapeAt, so a measured size always matches the bytes written. DecodeHost measures,
 * decodes and then checks the host, and SiteHostOfUrl chains SplitUrl into DecodeHost.
 */
#include "url.h"

#include <cstring>

namespace qv {
namespace {

bool IsSchemeChar(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of the escape at src[i], or -1 when src[i] does not start a %XX escape.
int EscapeAt(std::string_view src, std::size_t i) {
    // An escape needs two characters after the "%". In "%4", i + 2 equals the size, so the "%"
    // stays literal. In "%%41" the first "%" is literal and the second decodes.
    if (src[i] != '%' || i + 2 >= src.size())
        return -1;
    int h = HexValue(src[i + 1]);
    int l = HexValue(src[i + 2]);
    return h >= 0 && l >= 0 ? h * 16 + l : -1;
}

bool IsForbiddenInHost(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == ' ' || c == '/' || c == '\\' || c == '@' || c == '#' ||
           c == '?';
}

bool IsValidHost(const char* host, std::size_t length) {
    // The host counts as a literal only with both brackets at its ends. "[2001:db8::1]" keeps its
    // colons, but "[2001:db8::1]x" does not, and its "[" is then rejected.
    const bool bracketed = length >= 2 && host[0] == '[' && host[length - 1] == ']';
    const std::size_t first = bracketed ? 1 : 0;
    const std::size_t end = bracketed ? length - 1 : length;
    for (std::size_t i = first; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (IsForbiddenInHost(c) || c == '[' || c == ']' || (c == ':' && !bracketed))
            return false;
    }
    return true;
}

} // namespace

bool SplitUrl(std::string_view url, UrlParts& parts) {
    parts = UrlParts{};
    std::size_t colon = url.find(':');
    // A colon at index 0 means an empty scheme, as in ":nothing".
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0))
            return false;
    }
    parts.scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 1);

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // When none of the four characters appears, substr takes the whole rest. Because "\"
        // counts, "evil.example\@bank.example" yields the host "evil.example".
        std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
        rest.remove_prefix(authority.size());

        // Using the last "@" makes "a@b@c" give the host "c" and the user info "a@b".
        // WithinComponentLimits rejects that second "@" later.
        std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            parts.userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            std::size_t sep = parts.userInfo.find(':');
            parts.user = parts.userInfo.substr(0, sep);
            if (sep != std::string_view::npos)
                parts.password = parts.userInfo.substr(sep + 1);
        }
        // The port starts at the first ":" after the host; a bracketed literal ends at "]".
        std::size_t hostEnd = 0;
        if (!authority.empty() && authority[0] == '[') {
            std::size_t close = authority.find(']');
            // An unclosed "[" pushes the port search past the end, so the whole authority becomes
            // the host.
            hostEnd = close == std::string_view::npos ? authority.size() : close + 1;
        }
        std::size_t portAt = authority.find(':', hostEnd);
        parts.host = authority.substr(0, portAt);
        if (portAt != std::string_view::npos)
            parts.port = authority.substr(portAt + 1);
    }
    std::size_t extraAt = rest.find_first_of("?#");
    parts.path = rest.substr(0, extraAt);
    if (extraAt != std::string_view::npos)
        parts.extra = rest.substr(extraAt);
    return true;
}

bool PercentDecode(std::string_view src, char* dst, std::size_t dstSize) {
    if (!dst || dstSize == 0)
        return false;
    std::size_t out = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        int escaped = EscapeAt(src, i);
        if (escaped >= 0) {
            c = static_cast<char>(escaped);
            i += 2;
        }
        // One byte is always kept for the terminator. With 16 bytes, 15 are written, so
        // "0123456789abcdefXYZ" stops at "0123456789abcde".
        if (out + 1 >= dstSize) {
            dst[out] = '\0';
            return false;
        }
        dst[out++] = c;
    }
    dst[out] = '\0';
    return true;
}

std::size_t PercentDecodedSize(std::string_view src) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < src.size(); ++i, ++size) {
        if (EscapeAt(src, i) >= 0)
            i += 2;
    }
    return size;
}

bool DecodeHost(std::string_view rawHost, char* host, std::size_t hostSize) {
    if (!host || hostSize == 0)
        return false;
    host[0] = '\0';
    // Escapes only shorten the text, so the decoded host fits when its decoded size does.
    const std::size_t length = PercentDecodedSize(rawHost);
    // Size is checked before decoding, so PercentDecode can never truncate the host. For example,
    // 256 "h" plus "%41" measures 257 and is refused.
    if (length > kUrlHostMax || length >= hostSize)
        return false;
    PercentDecode(rawHost, host, hostSize);
    // The check runs on the decoded bytes with the measured length, not strlen. A host from "%00"
    // or "%2F" therefore still has its NUL or "/" seen.
    if (!IsValidHost(host, length)) {
        std::memset(host, 0, length);
        return false;
    }
    return true;
}

void SiteHostOfUrl(std::string_view url, char* host, std::size_t hostSize) {
    if (!host || hostSize == 0)
        return;
    host[0] = '\0';
    UrlParts parts;
    if (SplitUrl(url, parts))
        DecodeHost(parts.host, host, hostSize);
}

bool WithinComponentLimits(const UrlParts& parts) {
    // The scheme is measured raw and the other parts by their decoded size. For example,
    // ":pw@host" fails the last test because it has a password with an empty user.
    return parts.scheme.size() <= kUrlSchemeMax && PercentDecodedSize(parts.user) <= kUrlUserMax &&
           PercentDecodedSize(parts.password) <= kUrlPasswordMax &&
           PercentDecodedSize(parts.path) <= kUrlPathMax &&
           PercentDecodedSize(parts.extra) <= kUrlExtraMax &&
           parts.userInfo.find('@') == std::string_view::npos &&
           !(parts.user.empty() && !parts.password.empty());
}

} // namespace qv

#include "url.h"

#include "textbuf.h"

#include <memory>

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

bool Decode(std::string_view src, char* dst, std::size_t dstSize, bool strict) {
    if (!dst || dstSize == 0)
        return false;
    std::size_t out = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        if (c == '%') {
            int h = i + 1 < src.size() ? HexValue(src[i + 1]) : -1;
            int l = i + 2 < src.size() ? HexValue(src[i + 2]) : -1;
            if (h >= 0 && l >= 0) {
                c = static_cast<char>(h * 16 + l);
                i += 2;
            } else if (strict) {
                dst[out] = '\0';
                return false;
            }
        }
        if (out + 1 >= dstSize) {
            dst[out] = '\0';
            return false;
        }
        dst[out++] = c;
    }
    dst[out] = '\0';
    return true;
}

} // namespace

bool SplitUrl(std::string_view url, UrlParts& parts) {
    parts = UrlParts{};
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > kUrlSchemeMax)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0))
            return false;
    }
    parts.scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 1);

    std::size_t extraAt = rest.find_first_of("?#");
    std::string_view extra;
    if (extraAt != std::string_view::npos) {
        extra = rest.substr(extraAt);
        rest = rest.substr(0, extraAt);
    }

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t pathAt = rest.find('/');
        std::string_view authority = rest.substr(0, pathAt);
        rest = pathAt == std::string_view::npos ? std::string_view{} : rest.substr(pathAt);

        std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            if (userInfo.find('@') != std::string_view::npos)
                return false;
            std::size_t sep = userInfo.find(':');
            parts.user = userInfo.substr(0, sep);
            if (sep != std::string_view::npos)
                parts.password = userInfo.substr(sep + 1);
            if (parts.user.empty() && !parts.password.empty())
                return false;
        }
        std::size_t portAt = authority.rfind(':');
        if (portAt != std::string_view::npos &&
            authority.find(']', portAt) == std::string_view::npos) {
            parts.port = authority.substr(portAt + 1);
            authority = authority.substr(0, portAt);
            if (parts.port.size() > 5)
                return false;
            for (char c : parts.port) {
                if (c < '0' || c > '9')
                    return false;
            }
        }
        parts.host = authority;
    }
    parts.path = rest;
    parts.extra = extra;

    return parts.host.size() <= kUrlHostMax && parts.user.size() <= kUrlUserMax &&
           parts.password.size() <= kUrlPasswordMax && parts.path.size() <= kUrlPathMax &&
           parts.extra.size() <= kUrlExtraMax;
}

bool PercentDecode(std::string_view src, char* dst, std::size_t dstSize) {
    return Decode(src, dst, dstSize, false);
}

bool PercentDecodeStrict(std::string_view src, char* dst, std::size_t dstSize) {
    return Decode(src, dst, dstSize, true);
}

void SiteHostOfUrl(std::string_view url, char* host, std::size_t hostSize) {
    if (!host || hostSize == 0)
        return;
    host[0] = '\0';
    // The decoded address is never longer than the address itself.
    std::unique_ptr<char[]> decoded(new (std::nothrow) char[url.size() + 1]);
    if (!decoded || !PercentDecode(url, decoded.get(), url.size() + 1))
        return;
    UrlParts parts;
    if (!SplitUrl(decoded.get(), parts) || parts.host.size() >= hostSize)
        return;
    CopyText(host, hostSize, parts.host.data(), parts.host.size());
}

} // namespace qv

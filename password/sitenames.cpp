/*
 * Forms lower-cased base and full site names from a host, picks one by selection, and builds a
 * host's registry key path under kProductKey.
 */
#include "sitenames.h"

#include "product.h"

#include <cstring>

namespace qv {

void FormBaseSiteName(const char* host, char* out, std::size_t outSize) {
    std::size_t n = BoundedLength(host, kTextBufferSize - 1);
    std::size_t start = 0;
    int dots = 0;
    // The loop scans backward for the second dot. For "shop.example.co.uk" that dot is at index
    // 12, so start is 13 and the result is "co.uk". With fewer dots the whole host is kept.
    for (std::size_t p = n; p-- > 0;) {
        if (host[p] == '.' && ++dots == 2) {
            if (p >= 1)
                start = p + 1;
            break;
        }
    }
    CopyText(out, outSize, host ? host + start : "", n - start);
    LowerAscii(out);
}

void FormFullSiteName(const char* host, char* out, std::size_t outSize) {
    CopyText(out, outSize, host ? host : "", kTextBufferSize - 1);
    LowerAscii(out);
}

const char* CurrentSiteName(const SiteNames& names, std::uint32_t selection) {
    switch (selection) {
    case kBaseSiteName:
        return names.base;
    case kFullSiteName:
        return names.full;
    // Any selection other than base or full gives the any-site name.
    default:
        return names.any;
    }
}

bool SiteKeyPath(const char* host, char* out, std::size_t outSize) {
    if (!out || outSize == 0)
        return false;
    out[0] = '\0';
    std::size_t n = BoundedLength(host, kTextBufferSize);
    // An empty host is refused, and so is one that fills the whole buffer or contains a backslash.
    if (n == 0 || n == kTextBufferSize || std::memchr(host, '\\', n))
        return false;
    if (!CopyText(out, outSize, kProductKey) || !AppendText(out, outSize, "\\") ||
        !AppendText(out, outSize, host)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace qv

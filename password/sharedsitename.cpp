#include "sharedsitename.h"

#include "sitenames.h"
#include "textbuf.h"

#include <cstdint>
#include <cstring>

namespace qv {
namespace {

#include "suffix_table.inc"

constexpr unsigned kOffsetBits = 20;
constexpr unsigned kLengthBits = 9;
constexpr unsigned kPlain = 1, kWildcard = 2, kException = 4;
// Longest DNS name; anything longer cannot be looked up and is not a domain.
constexpr std::size_t kMaxDomain = 253;

int CompareName(unsigned entry, const char* name, std::size_t length) {
    std::size_t offset = entry & ((1u << kOffsetBits) - 1);
    std::size_t entryLength = (entry >> kOffsetBits) & ((1u << kLengthBits) - 1);
    int order =
        std::memcmp(kSuffixNames + offset, name, entryLength < length ? entryLength : length);
    if (order != 0)
        return order;
    return entryLength < length ? -1 : entryLength > length ? 1 : 0;
}

// The kinds of rule (kPlain, kWildcard, kException) that name `name`.
unsigned KindsOf(const char* name, std::size_t length) {
    std::size_t low = 0, high = sizeof kSuffixEntries / sizeof kSuffixEntries[0];
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        int order = CompareName(kSuffixEntries[mid], name, length);
        if (order == 0)
            return kSuffixEntries[mid] >> (kOffsetBits + kLengthBits);
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return 0;
}

bool IsDigits(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return n > 0;
}

bool IsHexNumber(const char* p, std::size_t n) {
    if (n < 2 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X'))
        return false;
    for (std::size_t i = 2; i < n; ++i) {
        char c = p[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

const char* SuffixListVersion() {
    return QV_SUFFIX_LIST_VERSION;
}

std::size_t RegistrableDomainLength(const char* host, std::size_t hostLimit) {
    std::size_t n = BoundedLength(host, hostLimit < kMaxDomain + 1 ? hostLimit : kMaxDomain + 1);
    if (n == 0 || n > kMaxDomain)
        return 0;
    char name[kMaxDomain + 1];
    std::memcpy(name, host, n);
    name[n] = '\0';
    LowerAscii(name);

    // Label starts, from the first label to the last; an empty label means no domain name.
    std::size_t starts[kMaxDomain / 2 + 1];
    std::size_t labels = 0;
    starts[labels++] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (name[i] == '.') {
            if (i + 1 == n || i == starts[labels - 1])
                return 0;
            starts[labels++] = i + 1;
        }
    }

    // Number of labels of the public suffix. With no rule at all the last label alone is
    // the suffix (the list's implicit "*").
    std::size_t suffixLabels = 1;
    bool exception = false;
    for (std::size_t k = labels; k >= 1 && !exception; --k) {
        const char* suffix = name + starts[labels - k];
        std::size_t suffixLength = n - starts[labels - k];
        unsigned kinds = KindsOf(suffix, suffixLength);
        if (kinds & kException) {
            // An exception wins over every other rule; its suffix drops its first label.
            suffixLabels = k - 1;
            exception = true;
            break;
        }
        // A name that carries a wildcard rule is taken as a public suffix itself too, as
        // the resolver libraries browsers use do: *.example.net makes example.net one.
        bool match = (kinds & (kPlain | kWildcard)) != 0;
        if (!match && k >= 2) {
            const char* parent = name + starts[labels - k + 1];
            match = (KindsOf(parent, n - starts[labels - k + 1]) & kWildcard) != 0;
        }
        if (match && k > suffixLabels)
            suffixLabels = k;
    }
    if (suffixLabels + 1 > labels)
        return 0;
    return n - starts[labels - suffixLabels - 1];
}

bool IsNumericHost(const char* host, std::size_t hostLimit) {
    std::size_t n = BoundedLength(host, hostLimit);
    if (n == 0)
        return false;
    if (host[0] == '[' || std::memchr(host, ':', n))
        return true;
    // The last label (before one trailing dot) decides, as browsers parse addresses.
    if (host[n - 1] == '.')
        --n;
    std::size_t start = n;
    while (start > 0 && host[start - 1] != '.')
        --start;
    return IsDigits(host + start, n - start) || IsHexNumber(host + start, n - start);
}

bool IsBaseSiteNameShared(const char* host) {
    char base[kTextBufferSize];
    FormBaseSiteName(host, base, sizeof base);
    std::size_t baseLength = std::strlen(base);
    std::size_t hostLength = BoundedLength(host, kTextBufferSize - 1);
    if (baseLength >= hostLength)
        return false;
    if (IsNumericHost(host, hostLength))
        return true;
    return RegistrableDomainLength(host, hostLength) > baseLength;
}

} // namespace qv

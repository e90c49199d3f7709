// Site names formed from a page's site host, and the per-site registry key.
#pragma once

#include "textbuf.h"

#include <cstddef>
#include <cstdint>

namespace qv {

// Which site name feeds the derivation.
enum HostNameSelection : std::uint32_t { kBaseSiteName = 0, kFullSiteName = 1, kAnySiteName = 2 };

struct SiteNames {
    char base[kTextBufferSize];
    char full[kTextBufferSize];
    char any[kTextBufferSize];
};

// The part of the host after its second-to-last dot, lower-cased (A-Z only); a host with
// fewer than two dots, or whose second-to-last dot is its first character, is used whole.
void FormBaseSiteName(const char* host, char* out, std::size_t outSize);

// The whole host, lower-cased.
void FormFullSiteName(const char* host, char* out, std::size_t outSize);

// The base, full or any site name by `selection`; a value outside 0 to 2 gives the any one.
const char* CurrentSiteName(const SiteNames& names, std::uint32_t selection);

// "Software\Velmondi\Quorvane\" + host. Refuses (false, empty output) a host that is empty
// or holds a backslash: a page without a host is not keyed, so per-site values can never
// land in the product key itself or in a key nested elsewhere.
bool SiteKeyPath(const char* host, char* out, std::size_t outSize);

} // namespace qv

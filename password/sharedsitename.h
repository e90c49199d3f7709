// Whether a site's base site name is shared by unrelated sites.
//
// The base site name is the last two labels of the host, with no knowledge of public
// suffixes: shop.example.co.uk gives "co.uk" and 192.168.0.1 gives "0.1". Every site under
// such a name would get the same site password, so the dialog and qvpass tell the user and
// steer a new site to its full name. The derivation itself never changes.
#pragma once

#include <cstddef>

namespace qv {

// The version of the public suffix list built in, for the record.
const char* SuffixListVersion();

// Length of the registrable domain at the end of `host` (its public suffix and one more
// label, by the public suffix list with its wildcards, exceptions and private section), or
// 0 when the host is itself a public suffix or cannot be a domain name. Letter case of
// A to Z is ignored. Reads at most `hostLimit` bytes of `host`.
std::size_t RegistrableDomainLength(const char* host, std::size_t hostLimit);

// True for a numeric IPv4 address (the last label a number) or an IPv6 literal.
bool IsNumericHost(const char* host, std::size_t hostLimit);

// True when the base site name formed from `host` is shared by unrelated sites: it is
// shorter than the host's registrable domain, or the host is a numeric address whose base
// site name is not the whole host.
bool IsBaseSiteNameShared(const char* host);

} // namespace qv

// Whether an address is covered by the white list. Portable: no Windows headers.
#pragma once

#include "entryset.h"

#include <cstddef>
#include <string_view>

namespace qv {

// Room for the percent-decoded address, terminator included; longer text is not matched.
constexpr std::size_t kDecodedUrlMax = 2084;

// True when the host name of `text`, or the host name followed by whole leading segments of
// its path, equals an entry. `text` is already lower-cased with the set's rules. Text whose
// host is rejected, or whose decoded parts are over their limits, is not covered. `lookups`, when
// given, receives how many set lookups were made.
bool IsUrlCovered(const EntrySet& entries, std::string_view text, std::size_t* lookups = nullptr);

} // namespace qv

// One-shot MD5 digests from the platform: CryptoAPI on Windows, libmd elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

constexpr std::size_t kMd5Size = 16;

// Digests exactly `size` bytes at `data`. Returns false only when the platform's
// provider is unavailable; `digest` is then left untouched. A provider that could not be
// had is asked for again by the next call.
bool Md5(const void* data, std::size_t size, std::uint8_t (&digest)[kMd5Size]);

} // namespace qv

// Bounded text helpers for the fixed ANSI buffers the libraries work in. Every string that
// comes from a page, the registry, a file or shared memory goes through these.
#pragma once

#include <cstddef>

namespace qv {

// Size of the fixed buffers for passwords, names and addresses.
constexpr std::size_t kTextBufferSize = 1024;

// Length of `text`, reading at most `limit` bytes; returns `limit` when no terminator
// was found within it. A null pointer has length 0.
std::size_t BoundedLength(const char* text, std::size_t limit);

// Copies `src` into `dst` (capacity `dstSize` bytes, at least 1), truncating as needed;
// `dst` is always terminated. Reads at most `srcLimit` bytes of `src`. Returns true when
// the whole text fitted.
bool CopyText(char* dst, std::size_t dstSize, const char* src,
              std::size_t srcLimit = static_cast<std::size_t>(-1));

// Appends `src` to the terminated text in `dst`, truncating; true when all of it fitted.
bool AppendText(char* dst, std::size_t dstSize, const char* src);

// Overwrites `size` bytes with zeros in a way the compiler cannot drop as a dead store: for
// secrets whose buffer is about to be freed or left.
void SecureWipe(void* data, std::size_t size);

// Lower-cases A to Z only, in place.
void LowerAscii(char* text);

// Case-insensitive (A-Z only) test that `text` starts with `prefix`.
bool StartsWithNoCase(const char* text, const char* prefix);

} // namespace qv

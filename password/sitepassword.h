// Site password derivation: one personal password and a site name give a different
// password for every site, through MD5 and the fixed character table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

enum EncryptionType : std::int32_t {
    None = 0,
    Standard = 1,
    Super = 2,
    Max = 3,
    NumericOnly = 4,
};

// Length of the character table; the table is string resource 115 of the main library.
constexpr std::size_t kCharacterTableLength = 1968;
constexpr unsigned kCharacterTableResource = 115;
// Buffer the table is loaded into.
constexpr std::size_t kCharacterTableBufferSize = 5248;

// HEX(LO(D)) followed by HEX(HI(D)): each 8-byte half of the digest read little-endian and
// printed in upper-case hex without leading zeros. Returns the length (2 to 32).
std::size_t DigestHalvesHex(const std::uint8_t (&digest)[16], char (&out)[33]);

// Number of characters a type produces (0 for None, which copies the personal password).
std::size_t SitePasswordLength(std::int32_t type);

// The derivation with the table given. `table` must hold exactly kCharacterTableLength
// characters. Returns false, leaving `output` untouched, for a type outside 0 to 4, a
// capacity too small for the result (17 bytes for types 1 to 4, the personal password's
// length plus one for type 0), a table of the wrong length or an MD5 failure.
bool DeriveSitePasswordWithTable(const char* table, std::size_t tableLength, std::int32_t type,
                                 const char* personalPassword, const char* siteName, char* output,
                                 std::uint32_t capacity);

// The derivation with the product's table: loaded from string resource 115 of the main
// library on Windows (at every call, as the library may be any version on disk), compiled
// in elsewhere.
bool DeriveSitePassword(std::int32_t type, const char* personalPassword, const char* siteName,
                        char* output, std::uint32_t capacity);

} // namespace qv

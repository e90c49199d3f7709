/*
 * Turns a personal password and a site name into a site password by hashing each with MD5, hashing
 * the hex of both digests together, and picking characters from the character table with 16-bit
 * windows of that final digest. The window lists fix the length and order of characters for each
 * type. DigestHalvesHex and LittleEndian64 are shared by both hashing stages, and the None type
 * bypasses hashing and the table entirely.
 */
#include "sitepassword.h"

#include "md5digest.h"
#include "textbuf.h"

#include <cstring>

namespace qv {
namespace {

// One 16-bit window of the final digest: which 64-bit half to read, and how far to shift it right.
struct Selection {
    bool high; // H (digest bytes 8..15) or L (bytes 0..7)
    unsigned shift;
};

constexpr Selection kStandard[] = {{false, 0}, {false, 16}, {false, 32}, {false, 48},
                                   {true, 0},  {true, 16},  {true, 32},  {true, 48}};
constexpr Selection kSuper[] = {{false, 0}, {false, 15}, {false, 31}, {false, 47},
                                {true, 0},  {true, 15},  {true, 31},  {true, 47},
                                {false, 7}, {false, 17}, {true, 7},   {true, 17}};
// NumericOnly uses the first eight windows of Max.
constexpr Selection kMax[] = {{false, 0}, {false, 17}, {false, 33}, {false, 46},
                              {true, 0},  {true, 17},  {true, 33},  {true, 46},
                              {false, 9}, {false, 19}, {true, 9},   {true, 19},
                              {false, 2}, {false, 12}, {true, 2},   {true, 12}};

// Bytes[7] ends up most significant, so {0x01, 0, 0, 0, 0, 0, 0, 0} reads as 1.
std::uint64_t LittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | bytes[i];
    return v;
}

} // namespace

std::size_t DigestHalvesHex(const std::uint8_t (&digest)[kMd5Size], char (&out)[33]) {
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t n = 0;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t v = LittleEndian64(digest + 8 * half);
        // Upper-case hex without leading zeros; zero prints as "0".
        int shift = 60;
        // Skips leading zero nibbles but stops at shift 0, so 0x0A3F prints "A3F" and 0 still
        // prints one digit.
        while (shift > 0 && ((v >> shift) & 0xF) == 0)
            shift -= 4;
        for (; shift >= 0; shift -= 4)
            out[n++] = kHex[(v >> shift) & 0xF];
    }
    out[n] = '\0';
    return n;
}

std::size_t SitePasswordLength(std::int32_t type) {
    switch (type) {
    case Standard:
    case NumericOnly:
        return 8;
    case Super:
        return 12;
    case Max:
        return 16;
    default:
        return 0;
    }
}

bool DeriveSitePasswordWithTable(const char* table, std::size_t tableLength, std::int32_t type,
                                 const char* personalPassword, const char* siteName, char* output,
                                 std::uint32_t capacity) {
    if (type < None || type > NumericOnly || !personalPassword || !siteName || !output)
        return false;
    if (type == None) {
        std::size_t size = std::strlen(personalPassword) + 1;
        if (capacity < size)
            return false;
        std::memcpy(output, personalPassword, size);
        return true;
    }
    // The 17-byte minimum holds the longest result, 16 characters, plus its terminator.
    if (capacity < 17 || !table || tableLength != kCharacterTableLength)
        return false;

    // Everything derived from the personal password is enough to derive every site password:
    // it is wiped before the function returns, whatever the outcome.
    struct Secrets {
        std::uint8_t dp[kMd5Size], dn[kMd5Size], f[kMd5Size];
        char hp[33], hn[33], combined[65];
        std::uint64_t words[2];
        // The destructor runs on every return below, including the MD5 failures.
        ~Secrets() { SecureWipe(this, sizeof *this); }
    } x;
    if (!Md5(personalPassword, std::strlen(personalPassword), x.dp) ||
        !Md5(siteName, std::strlen(siteName), x.dn))
        return false;
    std::size_t np = DigestHalvesHex(x.dp, x.hp);
    std::size_t nn = DigestHalvesHex(x.dn, x.hn);
    std::memcpy(x.combined, x.hp, np);
    std::memcpy(x.combined + np, x.hn, nn);
    std::size_t n = np + nn;
    if (!Md5(x.combined, n, x.f))
        return false;
    x.words[0] = LittleEndian64(x.f);
    x.words[1] = LittleEndian64(x.f + 8);
    const std::uint64_t* words = x.words;

    // NumericOnly falls through to kMax and reads only its first eight windows.
    const Selection* list = type == Standard ? kStandard : type == Super ? kSuper : kMax;
    const std::size_t length = SitePasswordLength(type);

    // Zeroing the whole buffer terminates the result at any length up to 16.
    std::memset(output, 0, capacity);
    for (std::size_t k = 0; k < length; ++k) {
        unsigned v = static_cast<unsigned>((words[list[k].high] >> list[k].shift) & 0xFFFF);
        // A window of 5000 gives index 5000 % 1968 = 1064.
        unsigned i = v % kCharacterTableLength;
        char c = table[i];
        bool digit = c >= '0' && c <= '9';
        if (type == NumericOnly) {
            // A non-digit at index 1064 becomes '0' + 1064 % 10, which is '4'.
            output[k] = digit ? c : static_cast<char>('0' + i % 10);
        } else {
            // Only the first character is kept from being a digit.
            output[k] = (k == 0 && digit) ? 'A' : c;
        }
    }
    return true;
}

} // namespace qv

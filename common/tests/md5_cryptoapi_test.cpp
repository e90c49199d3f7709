/*
 * Checks that the CryptoAPI Md5 retries a failed provider acquisition on each call and keeps the
 * provider once it is acquired, using a replacement acquirer that fails a chosen number of times.
 */
#include "md5_cryptoapi.h"
#include "md5digest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

int g_failuresLeft = 0;
int g_calls = 0;

// The system's provider, after failing as often as the test asks.
BOOL WINAPI FlakyAcquire(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR name, DWORD type,
                         DWORD flags) {
    ++g_calls;
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
        SetLastError(NTE_PROV_DLL_NOT_FOUND);
        return FALSE;
    }
    return CryptAcquireContextW(provider, container, name, type, flags);
}

TEST(Md5Provider, FailedAcquisitionIsRetriedByTheNextDigest) {
    g_failuresLeft = 2;
    g_calls = 0;
    SetCryptoProviderAcquirer(FlakyAcquire);
    const std::uint8_t abc[kMd5Size] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    std::uint8_t digest[kMd5Size] = {};
    EXPECT_FALSE(Md5("abc", 3, digest));
    EXPECT_FALSE(Md5("abc", 3, digest));
    // Each failed digest asked the acquirer once.
    EXPECT_EQ(2, g_calls);
    ASSERT_TRUE(Md5("abc", 3, digest));
    EXPECT_EQ(0, std::memcmp(abc, digest, sizeof abc));
    // Once acquired, the provider is kept.
    ASSERT_TRUE(Md5("abc", 3, digest));
    // The kept provider spared the acquirer a fourth call.
    EXPECT_EQ(3, g_calls);
    // Restores CryptAcquireContextW and drops the kept provider, so the next digest acquires a
    // fresh one.
    SetCryptoProviderAcquirer(nullptr);
    EXPECT_TRUE(Md5("abc", 3, digest));
}

} // namespace
} // namespace qv

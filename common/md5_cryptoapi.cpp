#include "md5_cryptoapi.h"

#include "md5digest.h"

#include "textbuf.h"

#include <atomic>

namespace qv {
namespace {

std::atomic<CryptoProviderAcquirer> g_acquire{nullptr};
std::atomic<HCRYPTPROV> g_provider{0};

// The verify-only context needs no key container; it is kept once acquired because
// acquiring it is far slower than hashing a few hundred bytes. A failed acquisition is not
// kept: the next digest tries again, so one passing failure does not disable every later
// site password of the process.
HCRYPTPROV Provider() {
    HCRYPTPROV provider = g_provider.load(std::memory_order_acquire);
    if (provider)
        return provider;
    CryptoProviderAcquirer acquire = g_acquire.load();
    if (!acquire)
        acquire = CryptAcquireContextW;
    HCRYPTPROV fresh = 0;
    if (!acquire(&fresh, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) ||
        !fresh)
        return 0;
    // Another thread may have acquired one meanwhile: keep the first, release ours.
    if (!g_provider.compare_exchange_strong(provider, fresh, std::memory_order_acq_rel)) {
        CryptReleaseContext(fresh, 0);
        return provider;
    }
    return fresh;
}

} // namespace

void SetCryptoProviderAcquirer(CryptoProviderAcquirer acquire) {
    g_acquire.store(acquire);
    HCRYPTPROV old = g_provider.exchange(0);
    if (old)
        CryptReleaseContext(old, 0);
}

bool Md5(const void* data, std::size_t size, std::uint8_t (&digest)[kMd5Size]) {
    HCRYPTPROV provider = Provider();
    if (!provider || size > MAXDWORD)
        return false;
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(provider, CALG_MD5, 0, 0, &hash))
        return false;
    std::uint8_t out[kMd5Size];
    DWORD outSize = sizeof out;
    bool ok = CryptHashData(hash, static_cast<const BYTE*>(data), static_cast<DWORD>(size), 0) &&
              CryptGetHashParam(hash, HP_HASHVAL, out, &outSize, 0) && outSize == sizeof out;
    CryptDestroyHash(hash);
    if (ok) {
        for (std::size_t i = 0; i < kMd5Size; ++i)
            digest[i] = out[i];
    }
    SecureWipe(out, sizeof out); // a digest of the personal password derives every site's
    return ok;
}

} // namespace qv

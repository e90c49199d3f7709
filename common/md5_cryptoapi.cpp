#include "md5digest.h"

#include "textbuf.h"

#include <windows.h>
#include <wincrypt.h>

namespace qv {
namespace {

// The verify-only context needs no key container; it is acquired once per process
// because acquiring it is far slower than hashing a few hundred bytes.
HCRYPTPROV Provider() {
    static HCRYPTPROV provider = [] {
        HCRYPTPROV p = 0;
        if (!CryptAcquireContextW(&p, nullptr, nullptr, PROV_RSA_FULL,
                                  CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
            p = 0;
        return p;
    }();
    return provider;
}

} // namespace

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

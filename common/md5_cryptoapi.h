// The CryptoAPI side of Md5: how its provider is acquired, replaceable for tests.
#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace qv {

using CryptoProviderAcquirer = BOOL(WINAPI*)(HCRYPTPROV* provider, LPCWSTR container,
                                             LPCWSTR providerName, DWORD type, DWORD flags);

// Replaces CryptAcquireContextW (null restores it) and drops the provider acquired so far.
// Not to be called while a digest is being computed on another thread.
void SetCryptoProviderAcquirer(CryptoProviderAcquirer acquire);

} // namespace qv

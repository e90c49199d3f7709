// Quorvane.dll loaded into the test process, with its exports.
#pragma once

#include <windows.h>

namespace qv::test {

template <typename F> F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(WINAPI*)();
using RegisterFn = HRESULT(WINAPI*)();

} // namespace qv::test

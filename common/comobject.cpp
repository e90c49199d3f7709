/*
 * Shared COM support: a module lock count, an interface lookup driven by a table of IID and offset
 * entries, and a type library loaded lazily from the module's own file. QueryInterfaceFromTable
 * answers IUnknown with the first entry, so that entry fixes the object's identity. GetTypeInfoOf
 * loads the library on first use and caches it for later calls until ReleaseTypeLibrary drops it,
 * after which the next call loads it again.
 */
#include "comobject.h"

#include <oleauto.h>

namespace qv {
namespace {

long g_moduleLocks = 0;
ITypeLib* g_typeLibrary = nullptr;

// The module whose code this is: the DLL when linked into one, else the executable.
HMODULE CodeModule() {
    // Asking by the address of this function finds the module holding it; UNCHANGED_REFCOUNT means
    // no FreeLibrary is needed.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CodeModule), &module);
    return module;
}

HRESULT LoadOwnTypeLibrary(ITypeLib** out) {
    wchar_t path[MAX_PATH + 1] = {};
    // A result of MAX_PATH means the path was cut off, so it is refused.
    DWORD n = GetModuleFileNameW(CodeModule(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return HRESULT_FROM_WIN32(n == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    // Resource TYPELIB 1 of the file is its first type library; nothing is registered here.
    return LoadTypeLibEx(path, REGKIND_NONE, out);
}

} // namespace

void ModuleLock() {
    InterlockedIncrement(&g_moduleLocks);
}

void ModuleUnlock() {
    InterlockedDecrement(&g_moduleLocks);
}

long ModuleLockCount() {
    // Comparing 0 with 0 reads the count atomically without changing it.
    return InterlockedCompareExchange(&g_moduleLocks, 0, 0);
}

HRESULT QueryInterfaceFromTable(void* object, const InterfaceEntry* table, REFIID riid,
                                void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // An empty table, whose first iid is null, answers nothing.
    if (!object || !table || !table->iid)
        return E_NOINTERFACE;
    const InterfaceEntry* found = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
        found = table;
    } else {
        for (const InterfaceEntry* e = table; e->iid; ++e) {
            if (IsEqualIID(riid, *e->iid)) {
                found = e;
                break;
            }
        }
    }
    if (!found)
        return E_NOINTERFACE;
    // offset is the byte distance from the start of the object to the interface's vtable pointer.
    auto* unknown = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + found->offset);
    unknown->AddRef();
    *out = unknown;
    return S_OK;
}

HRESULT GetTypeInfoOf(REFIID iid, ITypeInfo** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ITypeLib* library = static_cast<ITypeLib*>(InterlockedCompareExchangePointer(
        reinterpret_cast<void**>(&g_typeLibrary), nullptr, nullptr));
    if (!library) {
        ITypeLib* loaded = nullptr;
        HRESULT hr = LoadOwnTypeLibrary(&loaded);
        if (FAILED(hr))
            return hr;
        // Two threads may load at once: the first to publish wins, the other lets its go.
        void* previous = InterlockedCompareExchangePointer(reinterpret_cast<void**>(&g_typeLibrary),
                                                           loaded, nullptr);
        if (previous) {
            loaded->Release();
            library = static_cast<ITypeLib*>(previous);
        } else {
            library = loaded;
        }
    }
    return library->GetTypeInfoOfGuid(iid, out);
}

void ReleaseTypeLibrary() {
    // Setting the pointer to null makes a later GetTypeInfoOf load the library again.
    void* library = InterlockedExchangePointer(reinterpret_cast<void**>(&g_typeLibrary), nullptr);
    if (library)
        static_cast<ITypeLib*>(library)->Release();
}

} // namespace qv

/*
 * Holds the process-wide state behind the COM base: the module lock count and two type libraries
 * loaded on first use, each kept in a pointer slot that is read and set with interlocked calls.
 * OwnTypeLibrary loads TYPELIB 1 from the file GetModulePath names. RegisteredTypeLibrary reads
 * that library's attributes to load the registered copy. GetTypeInfoOf and GetRegisteredTypeInfoOf
 * look a GUID up in one of the two, and each slot keeps its reference until ReleaseTypeLibraries.
 */
#include "comobject.h"

#include <oleauto.h>

namespace qv {
namespace {

long g_moduleLocks = 0;
ITypeLib* g_ownTypeLibrary = nullptr;
ITypeLib* g_registeredTypeLibrary = nullptr;

// The module whose code this is: the DLL when linked into one, else the executable.
HMODULE CodeModule() {
    HMODULE module = nullptr;
    // Passing this function's own address picks the module that contains it; the
    // unchanged-refcount flag means the handle needs no FreeLibrary.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CodeModule), &module);
    return module;
}

ITypeLib* Published(ITypeLib*& slot) {
    // Comparing with null and writing null only when equal leaves the slot unchanged, so this is
    // an atomic read of the current pointer.
    return static_cast<ITypeLib*>(
        InterlockedCompareExchangePointer(reinterpret_cast<void**>(&slot), nullptr, nullptr));
}

// Two threads may load at once: the first to publish wins, the other lets its copy go.
ITypeLib* Publish(ITypeLib*& slot, ITypeLib* loaded) {
    void* previous =
        InterlockedCompareExchangePointer(reinterpret_cast<void**>(&slot), loaded, nullptr);
    if (!previous)
        return loaded;
    // The slot keeps the winner's reference; pointers handed out from it carry no reference of
    // their own.
    loaded->Release();
    return static_cast<ITypeLib*>(previous);
}

void Unpublish(ITypeLib*& slot) {
    // Swapping in null first means each published pointer is released once, even if two callers
    // unpublish together.
    void* library = InterlockedExchangePointer(reinterpret_cast<void**>(&slot), nullptr);
    if (library)
        static_cast<ITypeLib*>(library)->Release();
}

// TYPELIB 1 of the module's own file, loaded once.
HRESULT OwnTypeLibrary(ITypeLib** out) {
    *out = Published(g_ownTypeLibrary);
    if (*out)
        return S_OK;
    ITypeLib* loaded = nullptr;
    HRESULT hr = LoadModuleTypeLibrary(REGKIND_NONE, &loaded);
    if (FAILED(hr))
        return hr;
    *out = Publish(g_ownTypeLibrary, loaded);
    return S_OK;
}

// The registered copy of the module's type library: its LIBID, version and language.
HRESULT RegisteredTypeLibrary(ITypeLib** out) {
    *out = Published(g_registeredTypeLibrary);
    if (*out)
        return S_OK;
    ITypeLib* own = nullptr;
    HRESULT hr = OwnTypeLibrary(&own);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    hr = own->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    ITypeLib* loaded = nullptr;
    // The load takes its arguments from attr, so ReleaseTLibAttr can only come after it.
    hr = LoadRegTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, &loaded);
    own->ReleaseTLibAttr(attr);
    if (FAILED(hr))
        return hr;
    *out = Publish(g_registeredTypeLibrary, loaded);
    return S_OK;
}

HRESULT TypeInfoFrom(HRESULT (*library)(ITypeLib**), REFGUID guid, ITypeInfo** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ITypeLib* found = nullptr;
    HRESULT hr = library(&found);
    // found is borrowed from the slot and is not released here; out receives the reference that
    // GetTypeInfoOfGuid adds.
    return FAILED(hr) ? hr : found->GetTypeInfoOfGuid(guid, out);
}

} // namespace

void ModuleLock() {
    InterlockedIncrement(&g_moduleLocks);
}

void ModuleUnlock() {
    InterlockedDecrement(&g_moduleLocks);
}

long ModuleLockCount() {
    return InterlockedCompareExchange(&g_moduleLocks, 0, 0);
}

HRESULT GetModulePath(wchar_t* out, DWORD size) {
    if (!out || size == 0)
        return E_POINTER;
    out[0] = L'\0';
    DWORD n = GetModuleFileNameW(CodeModule(), out, size);
    if (n == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    // GetModuleFileNameW returns size when it truncates: with size 520 and a 600-character path, n
    // is 520, so the check catches it.
    if (n >= size) {
        // A path that does not fit is never used cut short.
        out[0] = L'\0';
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    return S_OK;
}

HRESULT LoadModuleTypeLibrary(REGKIND kind, ITypeLib** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    wchar_t path[kModulePathSize];
    HRESULT hr = GetModulePath(path, kModulePathSize);
    return FAILED(hr) ? hr : LoadTypeLibEx(path, kind, out);
}

HRESULT QueryInterfaceFromTable(void* object, const InterfaceEntry* table, REFIID riid,
                                void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object || !table || !table->iid)
        return E_NOINTERFACE;
    const InterfaceEntry* found = nullptr;
    // Any IUnknown request gets the first row, so every IUnknown query on one object returns the
    // same pointer, as COM identity requires.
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
    // Offsets are measured from the most derived class, so object must be that class's address;
    // offset 8 gives the pointer 8 bytes into it.
    auto* unknown = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + found->offset);
    unknown->AddRef();
    *out = unknown;
    return S_OK;
}

HRESULT GetTypeInfoOf(REFGUID guid, ITypeInfo** out) {
    return TypeInfoFrom(&OwnTypeLibrary, guid, out);
}

HRESULT GetRegisteredTypeInfoOf(REFGUID guid, ITypeInfo** out) {
    return TypeInfoFrom(&RegisteredTypeLibrary, guid, out);
}

void ReleaseTypeLibraries() {
    // Both slots end up null, so a later request loads the libraries again.
    Unpublish(g_registeredTypeLibrary);
    Unpublish(g_ownTypeLibrary);
}

} // namespace qv

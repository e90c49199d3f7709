// Tolbrane.dll: module state and the standard COM server exports.
#include "module.h"

#include "classfactory.h"
#include "registrar.h"

#include <Tolbrane_h.h>

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace qv::tolbrane {
namespace {

// Filled once at process attach; left empty when the path does not fit, so later users see an
// empty string.
wchar_t g_path[MAX_PATH * 2];
// Count of outstanding objects and server locks; DllCanUnloadNow answers S_OK only at zero, and it
// is changed only through interlocked calls.
LONG g_locks;
CRITICAL_SECTION g_lock;
// Records whether the critical section was initialized, so detach deletes it only then.
bool g_lockReady;
ITypeInfo* g_classInfo;     // from the registered type library
ITypeInfo* g_interfaceInfo; // IWhiteList from the module's own file

class CriticalSectionLock {
public:
    CriticalSectionLock() { EnterCriticalSection(&g_lock); }
    ~CriticalSectionLock() { LeaveCriticalSection(&g_lock); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
};

// Loads the type information once into `cache` under g_lock and hands out an added reference. A
// failed load leaves the cache null, so the next call tries again; `*info` is null on every
// failure.
HRESULT CachedInfo(ITypeInfo*& cache, ITypeInfo** info, HRESULT (*load)(ITypeInfo**)) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    CriticalSectionLock lock;
    if (!cache) {
        HRESULT hr = load(&cache);
        if (FAILED(hr))
            return hr;
    }
    cache->AddRef();
    *info = cache;
    return S_OK;
}

HRESULT LoadClassInfo(ITypeInfo** info) {
    ComPtr<ITypeLib> lib;
    HRESULT hr = LoadRegTypeLib(LIBID_Tolbrane, 1, 0, 0x0409, &lib);
    return FAILED(hr) ? hr : lib->GetTypeInfoOfGuid(CLSID_CWhiteList, info);
}

HRESULT LoadInterfaceInfo(ITypeInfo** info) {
    return ModuleTypeInfo(IID_IWhiteList, info);
}

} // namespace

const wchar_t* ModulePath() {
    return g_path;
}

void LockModule() {
    InterlockedIncrement(&g_locks);
}
void UnlockModule() {
    InterlockedDecrement(&g_locks);
}
LONG ModuleLockCount() {
    // Compare-exchange of 0 with 0 reads the count atomically without changing it.
    return InterlockedCompareExchange(&g_locks, 0, 0);
}

HRESULT ModuleTypeInfo(REFGUID guid, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    ComPtr<ITypeLib> lib;
    // Loaded anew from the module's own file on each call, with REGKIND_NONE so nothing is
    // registered; an empty g_path makes this fail.
    HRESULT hr = LoadTypeLibEx(g_path, REGKIND_NONE, &lib);
    if (FAILED(hr))
        return hr;
    return lib->GetTypeInfoOfGuid(guid, info);
}

HRESULT RegisteredClassInfo(ITypeInfo** info) {
    return CachedInfo(g_classInfo, info, &LoadClassInfo);
}

HRESULT WhiteListInterfaceInfo(ITypeInfo** info) {
    return CachedInfo(g_interfaceInfo, info, &LoadInterfaceInfo);
}

HRESULT QueryFromTable(void* object, const QiEntry* table, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Rows are searched up to the null iid; IUnknown always answers the first row, so every
    // IUnknown request yields the same pointer.
    for (const QiEntry* row = table; row->iid; ++row) {
        if (riid == *row->iid || (row == table && riid == IID_IUnknown)) {
            // The row's offset, from QiOffset, moves from the object's start to the interface's
            // vtable pointer.
            auto* unknown = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + row->offset);
            unknown->AddRef();
            *ppv = unknown;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

} // namespace qv::tolbrane

using namespace qv::tolbrane;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        // A path that does not fit stays empty: registration and the type library then
        // fail with an error instead of using a wrong file.
        DWORD length = GetModuleFileNameW(instance, g_path, ARRAYSIZE(g_path));
        if (length == 0 || length >= ARRAYSIZE(g_path))
            g_path[0] = L'\0';
        // A failed initialization makes DllMain return FALSE, so the library does not load.
        g_lockReady = InitializeCriticalSectionAndSpinCount(&g_lock, 0) != FALSE;
        return g_lockReady ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH && g_lockReady) {
        ReleaseClassObjectCache();
        // At process exit other libraries may be gone already: only a FreeLibrary gives the
        // cached type information back.
        if (!reserved) {
            if (g_classInfo)
                g_classInfo->Release();
            if (g_interfaceInfo)
                g_interfaceInfo->Release();
        }
        // Nulled in both cases, so nothing keeps a pointer to released or abandoned type
        // information.
        g_classInfo = g_interfaceInfo = nullptr;
        DeleteCriticalSection(&g_lock);
        g_lockReady = false;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_CWhiteList)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Taken under g_lock; the critical section is reentrant, so the same thread can enter it again
    // inside CachedInfo.
    CriticalSectionLock lock;
    return GetWhiteListClassObject(riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    return RegisterServer();
}

STDAPI DllUnregisterServer() {
    return UnregisterServer();
}

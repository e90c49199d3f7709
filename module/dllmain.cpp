// Quorvane.dll: the module entry points. The class objects come from the class table, the
// registry entries from the registration tables.
#include "classfactory.h"
#include "comobject.h"
#include "historyregion.h"
#include "registration.h"
#include "resourcemodule.h"

#include <windows.h>

#include <cwchar>

namespace {

// The library serves browser processes only; Windows Explorer, whatever the letter case of
// its path, never keeps it loaded.
bool IsExplorerProcess() {
    wchar_t path[1024] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, 1023);
    path[n < 1024 ? n : 1023] = L'\0';
    for (wchar_t* p = path; *p; ++p) {
        if (*p >= L'A' && *p <= L'Z')
            *p = static_cast<wchar_t>(*p - L'A' + L'a');
    }
    return std::wcsstr(path, L"explorer.exe") != nullptr;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (IsExplorerProcess())
            return FALSE;
        qv::SetResourceModule(instance);
        DisableThreadLibraryCalls(instance);
        if (!qv::OpenHistoryBuffer())
            return FALSE;
        if (!qv::InitializeClassObjects()) {
            qv::CloseHistoryBuffer();
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        qv::CloseHistoryBuffer();
        // At process end other libraries may be gone already: leave COM objects alone then.
        if (!reserved) {
            qv::ReleaseClassObjects();
            qv::ReleaseTypeLibrary();
        }
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return qv::GetClassObject(clsid, riid, out);
}

STDAPI DllCanUnloadNow() {
    return qv::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    return qv::RegisterServer();
}

STDAPI DllUnregisterServer() {
    return qv::UnregisterServer();
}

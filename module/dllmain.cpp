// Quorvane.dll: the module entry points over the class table and the registration table.
#include "classtable.h"
#include "comserver.h"
#include "historyregion.h"
#include "registration.h"
#include "registrytable.h"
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
        if (!qv::AttachComServer(qv::kQuorvaneServer)) {
            qv::CloseHistoryBuffer();
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        qv::CloseHistoryBuffer();
        qv::DetachComServer(reserved != nullptr);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return qv::GetClassObject(qv::kQuorvaneServer, clsid, riid, out);
}

STDAPI DllCanUnloadNow() {
    return qv::CanUnloadNow();
}

STDAPI DllRegisterServer() {
    HRESULT hr = qv::RegisterClasses(qv::kQuorvaneServer);
    return FAILED(hr) ? hr : qv::WriteRegistryEntries(qv::kModuleEntries, qv::kModuleEntryCount);
}

STDAPI DllUnregisterServer() {
    HRESULT hr = qv::UnregisterClasses(qv::kQuorvaneServer);
    if (FAILED(hr))
        return hr;
    // The module's own entries go as far as they can: the uninstall page opens regardless.
    qv::RemoveRegistryEntries(qv::kModuleEntries, qv::kModuleEntryCount);
    qv::OpenUninstallPage();
    return S_OK;
}

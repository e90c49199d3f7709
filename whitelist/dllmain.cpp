// Tolbrane.dll: its one class, its AppID and file-type entries, and the module entry points
// over them.
#include "comserver.h"
#include "registrytable.h"
#include "whitelistobject.h"

#include <Tolbrane_h.h>

#include <windows.h>

namespace qv::tolbrane {
namespace {

#define QV_APPID L"{9CCC1E17-1B67-42BB-A583-FF0B65BD0F28}"
#define QV_CLSID L"{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}"

// kServer below gives this table's length as 1, so adding a class means changing that count as
// well.
const ClassEntry kClasses[] = {
    {&CLSID_CWhiteList, QV_CLSID, L"Zandrel.VavurErivudi.WhiteList.1",
     L"Zandrel.VavurErivudi.WhiteList", L"CWhiteList Object", &CreateWhiteList},
};

// The module GUID is both the AppID and the type library's LIBID.
const ComServer kServer = {kClasses, 1, QV_APPID, QV_APPID, TypeLibraryPath::AsLoaded};

const HKEY kRoot = HKEY_CLASSES_ROOT;
const RegistryEntry kAppIdAndFileType[] = {
    KeyRow(kRoot, L"AppID", KeyKind::Kept),
    StringRow(kRoot, L"AppID\\" QV_APPID, KeyKind::Ordinary, nullptr, L"Tolbrane"),
    StringRow(kRoot, L"AppID\\Tolbrane.DLL", KeyKind::Ordinary, L"AppID", QV_APPID),
    KeyRow(kRoot, L"FileType", KeyKind::Kept),
    StringRow(kRoot, L"FileType\\" QV_CLSID, KeyKind::Replaced, nullptr, L"VavurErivudi WhiteList"),
    // The list file's first four bytes, "#qmr", identify it.
    StringRow(kRoot, L"FileType\\" QV_CLSID L"\\0", KeyKind::Inside, nullptr,
              L"0,4, FFFFFFFF, 23716D72"),
};

} // namespace
} // namespace qv::tolbrane

using namespace qv::tolbrane;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Thread attach and detach notifications are not needed, so they are turned off.
        DisableThreadLibraryCalls(instance);
        // Returning FALSE when the server cannot attach makes the DLL load fail.
        return qv::AttachComServer(kServer) ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH)
        qv::DetachComServer(reserved != nullptr);
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    // The CLSID is matched against kServer's class table.
    return qv::GetClassObject(kServer, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return qv::CanUnloadNow();
}

STDAPI DllRegisterServer() {
    HRESULT hr = qv::WriteRegistryEntries(kAppIdAndFileType);
    // The AppID and file-type rows are written first; the classes are registered only if that
    // succeeded, and its error is returned otherwise.
    return FAILED(hr) ? hr : qv::RegisterClasses(kServer);
}

STDAPI DllUnregisterServer() {
    HRESULT hr = qv::UnregisterClasses(kServer);
    // Unregistration runs in the reverse order: classes are removed first, and the AppID and
    // file-type rows are removed only if that succeeded.
    return FAILED(hr) ? hr : qv::RemoveRegistryEntries(kAppIdAndFileType);
}

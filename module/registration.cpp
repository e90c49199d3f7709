/*
 * Holds the registry rows that registration writes besides the classes, and the launcher for the
 * uninstall page. The rows are plain data built by KeyRow, StringRow and NumberRow, each naming a
 * root, a path, a key kind and optionally a value. DllRegisterServer writes them after the
 * classes; DllUnregisterServer removes them and then opens the page.
 */
#include "registration.h"

#include "classtable.h"
#include "product.h"
#include "regvalue.h"

#include <shellapi.h>

#include <cstdio>

namespace qv {

#define QV_BHO L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects"
#define QV_EXTENSIONS L"SOFTWARE\\Microsoft\\Internet Explorer\\Extensions"
#define QV_MENU QV_EXTENSIONS L"\\{0D555BC6-E331-48b3-A60E-AAC0DF79438A}"

// A Kept parent precedes the rows beneath it and survives unregistration, as the tests check for
// AppID and the helper-object and extension keys. A Replaced key is rewritten whole when
// registering again, so stale values vanish. Inside rows add named values to that same key.
const RegistryEntry kModuleEntries[] = {
    KeyRow(HKEY_CLASSES_ROOT, L"AppID", KeyKind::Kept),
    StringRow(HKEY_CLASSES_ROOT, L"AppID\\" QV_QUORVANE_LIBID, KeyKind::Ordinary, nullptr,
              L"Quorvane"),
    StringRow(HKEY_CLASSES_ROOT, L"AppID\\Quorvane.DLL", KeyKind::Ordinary, L"AppID", L""),
    // Internet Explorer creates CPub in every browser window.
    KeyRow(HKEY_LOCAL_MACHINE, QV_BHO, KeyKind::Kept),
    StringRow(HKEY_LOCAL_MACHINE, QV_BHO L"\\{725F308F-82FA-4b97-80E6-763C41EA5AEE}",
              KeyKind::Replaced, nullptr, L"Quorvane"),
    // The Tools-menu item: Internet Explorer's own command-extension class, with CToolsMenu
    // as the command object.
    KeyRow(HKEY_LOCAL_MACHINE, QV_EXTENSIONS, KeyKind::Kept),
    StringRow(HKEY_LOCAL_MACHINE, QV_MENU, KeyKind::Replaced, nullptr, L"Quorvane Menu"),
    StringRow(HKEY_LOCAL_MACHINE, QV_MENU, KeyKind::Inside, L"MenuCustomize", L"Tools"),
    StringRow(HKEY_LOCAL_MACHINE, QV_MENU, KeyKind::Inside, L"CLSID",
              L"{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}"),
    StringRow(HKEY_LOCAL_MACHINE, QV_MENU, KeyKind::Inside, L"MenuText", L"Quorvane"),
    StringRow(HKEY_LOCAL_MACHINE, QV_MENU, KeyKind::Inside, L"MenuStatusBar",
              L"Show the Quorvane menu"),
    StringRow(HKEY_LOCAL_MACHINE, QV_MENU, KeyKind::Inside, L"ClsidExtension",
              L"{93F764AC-24D1-484F-92EA-3C84E31CDF72}"),
    // Registering switches the product on for the registering user.
    KeyRow(HKEY_CURRENT_USER, L"SOFTWARE", KeyKind::Kept),
    KeyRow(HKEY_CURRENT_USER, L"SOFTWARE\\Velmondi", KeyKind::Kept),
    NumberRow(HKEY_CURRENT_USER, L"SOFTWARE\\Velmondi\\Quorvane", KeyKind::Ordinary, L"Enable", 1),
};
// The header declares the array without a bound, so its length is exported beside it.
const std::size_t kModuleEntryCount = sizeof kModuleEntries / sizeof kModuleEntries[0];

void OpenUninstallPage() {
    // Starts at 0, so a read that stores nothing still yields 0.
    DWORD blockedTotal = 0;
    ReadRegDwordOr(HKEY_CURRENT_USER, kProductKey, "BlockedTotal", &blockedTotal, 0);
    char address[256];
    // A DWORD prints as at most ten digits, so the address always fits the buffer. A total of 7
    // gives blocked=7, as the registration test expects.
    std::snprintf(address, sizeof address,
                  "http://www.velmondi.com/Uninstalled.asp?blocked=%lu&version=pro",
                  static_cast<unsigned long>(blockedTotal));
    // The http handler opens the address; the result is ignored, so unregistration succeeds
    // whether or not the page opened.
    ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace qv

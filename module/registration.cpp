#include "registration.h"

#include "classtable.h"
#include "handles.h"
#include "product.h"
#include "regvalue.h"
#include "resourcemodule.h"

#include <oleauto.h>
#include <shellapi.h>

#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace qv {
namespace {

constexpr const char kUninstallPage[] = "http://www.velmondi.com/Uninstalled.asp";

HRESULT FromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

bool HasOtherContent(HKEY key) {
    DWORD subKeys = 0, values = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return true;
    return subKeys != 0 || values != 0;
}

HRESULT WriteKey(const RegistryKey& entry) {
    if (entry.kind == KeyKind::Replaced) {
        LSTATUS status = RegDeleteTreeA(entry.root, entry.path);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return HRESULT_FROM_WIN32(status);
    }
    HKEY raw = nullptr;
    LSTATUS status = RegCreateKeyExA(entry.root, entry.path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, &raw, nullptr);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    UniqueHkey key(raw);
    for (int i = 0; i < entry.valueCount; ++i) {
        const RegistryValue& v = entry.values[i];
        if (v.type == REG_DWORD) {
            status = RegSetValueExA(key.get(), v.name, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&v.number), sizeof v.number);
        } else {
            status =
                RegSetValueExA(key.get(), v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text),
                               static_cast<DWORD>(std::char_traits<char>::length(v.text) + 1));
        }
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

HRESULT RemoveKey(const RegistryKey& entry) {
    switch (entry.kind) {
    case KeyKind::Kept:
    case KeyKind::Inside:
        return S_OK;
    case KeyKind::Replaced: {
        LSTATUS status = RegDeleteTreeA(entry.root, entry.path);
        return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
    }
    case KeyKind::Ordinary:
        break;
    }
    HKEY raw = nullptr;
    LSTATUS status = RegOpenKeyExA(entry.root, entry.path, 0, KEY_READ | KEY_WRITE, &raw);
    if (status == ERROR_FILE_NOT_FOUND)
        return S_OK;
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    UniqueHkey key(raw);
    for (int i = 0; i < entry.valueCount; ++i) {
        status = RegDeleteValueA(key.get(), entry.values[i].name);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return HRESULT_FROM_WIN32(status);
    }
    // Values written by someone else (the user's settings, other programs' entries) keep
    // the key: removing it would take them along.
    if (HasOtherContent(key.get()))
        return S_OK;
    key.reset();
    status = RegDeleteKeyA(entry.root, entry.path);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

// Storage for a list of keys whose paths and values are built at run time.
class KeyList {
public:
    const char* Text(std::string text) {
        strings_.push_back(std::move(text));
        return strings_.back().c_str();
    }
    void Add(HKEY root, const char* path, KeyKind kind, std::vector<RegistryValue> values = {}) {
        values_.push_back(std::move(values));
        const std::vector<RegistryValue>& v = values_.back();
        keys_.push_back({root, path, kind, v.data(), static_cast<int>(v.size())});
    }
    const RegistryKey* data() const { return keys_.data(); }
    int size() const { return static_cast<int>(keys_.size()); }

private:
    std::deque<std::string> strings_;
    std::deque<std::vector<RegistryValue>> values_;
    std::vector<RegistryKey> keys_;
};

RegistryValue Sz(const char* name, const char* text) {
    return {name, REG_SZ, text, 0};
}

void AddClassKeys(const ClassEntry& c, const char* modulePath, KeyList& list) {
    const std::string clsidKey = std::string("CLSID\\") + c.clsidText;
    list.Add(HKEY_CLASSES_ROOT, c.progId, KeyKind::Ordinary, {Sz(nullptr, c.friendlyName)});
    list.Add(HKEY_CLASSES_ROOT, list.Text(std::string(c.progId) + "\\CLSID"), KeyKind::Ordinary,
             {Sz(nullptr, c.clsidText)});
    const std::string vi = c.versionIndependentProgId;
    list.Add(HKEY_CLASSES_ROOT, c.versionIndependentProgId, KeyKind::Ordinary,
             {Sz(nullptr, c.friendlyName)});
    list.Add(HKEY_CLASSES_ROOT, list.Text(vi + "\\CLSID"), KeyKind::Ordinary,
             {Sz(nullptr, c.clsidText)});
    list.Add(HKEY_CLASSES_ROOT, list.Text(vi + "\\CurVer"), KeyKind::Ordinary,
             {Sz(nullptr, c.progId)});
    list.Add(HKEY_CLASSES_ROOT, "CLSID", KeyKind::Kept);
    list.Add(HKEY_CLASSES_ROOT, list.Text(clsidKey), KeyKind::Replaced,
             {Sz(nullptr, c.friendlyName), Sz("AppID", "")});
    list.Add(HKEY_CLASSES_ROOT, list.Text(clsidKey + "\\ProgID"), KeyKind::Inside,
             {Sz(nullptr, c.progId)});
    list.Add(HKEY_CLASSES_ROOT, list.Text(clsidKey + "\\VersionIndependentProgID"), KeyKind::Inside,
             {Sz(nullptr, c.versionIndependentProgId)});
    list.Add(HKEY_CLASSES_ROOT, list.Text(clsidKey + "\\Programmable"), KeyKind::Replaced);
    list.Add(HKEY_CLASSES_ROOT, list.Text(clsidKey + "\\InprocServer32"), KeyKind::Inside,
             {Sz(nullptr, modulePath), Sz("ThreadingModel", "apartment")});
    list.Add(HKEY_CLASSES_ROOT, list.Text(clsidKey + "\\TypeLib"), KeyKind::Inside,
             {Sz(nullptr, kLibIdText)});
}

// The module's own entries: AppID, the browser helper object, the Tools-menu extension and
// the registering user's Enable switch.
void AddModuleKeys(KeyList& list) {
    static const char kBho[] =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
    static const char kExtensions[] = "SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";
    static const char kMenuId[] = "{0D555BC6-E331-48b3-A60E-AAC0DF79438A}";
    list.Add(HKEY_CLASSES_ROOT, "AppID", KeyKind::Kept);
    list.Add(HKEY_CLASSES_ROOT, list.Text(std::string("AppID\\") + kLibIdText), KeyKind::Ordinary,
             {Sz(nullptr, kProductName)});
    list.Add(HKEY_CLASSES_ROOT, "AppID\\Quorvane.DLL", KeyKind::Ordinary, {Sz("AppID", "")});
    list.Add(HKEY_LOCAL_MACHINE, kBho, KeyKind::Kept);
    list.Add(HKEY_LOCAL_MACHINE,
             list.Text(std::string(kBho) + "\\{725F308F-82FA-4b97-80E6-763C41EA5AEE}"),
             KeyKind::Replaced, {Sz(nullptr, kProductName)});
    list.Add(HKEY_LOCAL_MACHINE, kExtensions, KeyKind::Kept);
    list.Add(HKEY_LOCAL_MACHINE, list.Text(std::string(kExtensions) + "\\" + kMenuId),
             KeyKind::Replaced,
             {Sz(nullptr, "Quorvane Menu"), Sz("MenuCustomize", "Tools"),
              Sz("CLSID", "{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}"), Sz("MenuText", "Quorvane"),
              Sz("MenuStatusBar", "Show the Quorvane menu"),
              Sz("ClsidExtension", "{93F764AC-24D1-484F-92EA-3C84E31CDF72}")});
    list.Add(HKEY_CURRENT_USER, "SOFTWARE", KeyKind::Kept);
    list.Add(HKEY_CURRENT_USER, "SOFTWARE\\Velmondi", KeyKind::Kept);
    list.Add(HKEY_CURRENT_USER, "SOFTWARE\\Velmondi\\Quorvane", KeyKind::Ordinary,
             {{"Enable", REG_DWORD, nullptr, 1}});
}

HRESULT ModulePath(char* out, DWORD size) {
    DWORD n = GetModuleFileNameA(ResourceModule(), out, size);
    if (n == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    if (n >= size)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

HRESULT LoadOwnTypeLib(const char* modulePath, ITypeLib** out) {
    wchar_t path[MAX_PATH + 1] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, modulePath, -1, path, MAX_PATH))
        return HRESULT_FROM_WIN32(GetLastError());
    return LoadTypeLibEx(path, REGKIND_NONE, out);
}

HRESULT RegisterTypeLibrary(const char* modulePath) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadOwnTypeLib(modulePath, &library);
    if (FAILED(hr))
        return hr;
    wchar_t path[MAX_PATH + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, modulePath, -1, path, MAX_PATH);
    hr = RegisterTypeLib(library, path, nullptr);
    library->Release();
    return hr;
}

HRESULT UnregisterTypeLibrary(const char* modulePath) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadOwnTypeLib(modulePath, &library);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    hr = library->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        // Removing a registration that is not there leaves the wanted state: not a failure.
        char key[96];
        std::snprintf(key, sizeof key, "TypeLib\\%s\\%x.%x", kLibIdText, attr->wMajorVerNum,
                      attr->wMinorVerNum);
        HKEY raw = nullptr;
        LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &raw);
        if (status == ERROR_SUCCESS) {
            RegCloseKey(raw);
            hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                   attr->syskind);
        } else if (status != ERROR_FILE_NOT_FOUND) {
            hr = HRESULT_FROM_WIN32(status);
        }
        library->ReleaseTLibAttr(attr);
    }
    library->Release();
    return hr;
}

HRESULT RegisterServerImpl() {
    char modulePath[MAX_PATH + 1] = {};
    HRESULT hr = ModulePath(modulePath, MAX_PATH);
    if (FAILED(hr))
        return hr;
    KeyList classes;
    for (std::size_t i = 0; i < kClassCount; ++i)
        AddClassKeys(kClassTable[i], modulePath, classes);
    hr = WriteRegistryKeys(classes.data(), classes.size());
    if (FAILED(hr))
        return hr;
    hr = RegisterTypeLibrary(modulePath);
    if (FAILED(hr))
        return hr;
    KeyList module;
    AddModuleKeys(module);
    return WriteRegistryKeys(module.data(), module.size());
}

HRESULT UnregisterServerImpl() {
    char modulePath[MAX_PATH + 1] = {};
    HRESULT hr = ModulePath(modulePath, MAX_PATH);
    if (FAILED(hr))
        return hr;
    KeyList classes;
    for (std::size_t i = 0; i < kClassCount; ++i)
        AddClassKeys(kClassTable[i], modulePath, classes);
    hr = RemoveRegistryKeys(classes.data(), classes.size());
    if (FAILED(hr))
        return hr;
    hr = UnregisterTypeLibrary(modulePath);
    if (FAILED(hr))
        return hr;
    KeyList module;
    AddModuleKeys(module);
    RemoveRegistryKeys(module.data(), module.size());

    DWORD blockedTotal = 0;
    ReadRegDwordOr(HKEY_CURRENT_USER, kProductKey, "BlockedTotal", &blockedTotal, 0);
    char address[256];
    FormUninstallAddress(blockedTotal, address, sizeof address);
    ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

} // namespace

HRESULT WriteRegistryKeys(const RegistryKey* keys, int count) {
    for (int i = 0; i < count; ++i) {
        HRESULT hr = WriteKey(keys[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT RemoveRegistryKeys(const RegistryKey* keys, int count) {
    for (int i = count - 1; i >= 0; --i) {
        HRESULT hr = RemoveKey(keys[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void FormUninstallAddress(unsigned long blockedTotal, char* out, unsigned outSize) {
    std::snprintf(out, outSize, "%s?blocked=%lu&version=pro", kUninstallPage, blockedTotal);
}

HRESULT RegisterServer() {
    try {
        return RegisterServerImpl();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT UnregisterServer() {
    try {
        return UnregisterServerImpl();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace qv

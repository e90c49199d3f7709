/*
 * Turns tables of RegistryEntry rows into registry writes and removals, and builds those rows for
 * a ComServer's classes. WriteEntry and RemoveEntry handle one row according to its KeyKind and
 * ValueType. The table functions run the rows forward to write and backward to remove, and stop at
 * the first failure. RegisterClasses and UnregisterClasses build a ClassRows table, run it, and
 * then register or unregister the type library embedded in the module.
 */
#include "registrytable.h"

#include "comobject.h"
#include "handles.h"

#include <oleauto.h>

#include <cwchar>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace qv {
namespace {

HRESULT FromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

bool HasOtherContent(HKEY key) {
    DWORD subKeys = 0, values = 0;
    // A key that cannot be queried counts as holding other content, so removal keeps it.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return true;
    return subKeys != 0 || values != 0;
}

HRESULT SetString(HKEY key, const wchar_t* name, const wchar_t* text) {
    // The byte count includes the terminator: "apartment" has 9 characters, so 10 × 2 = 20 bytes.
    DWORD bytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    return FromStatus(
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes));
}

HRESULT SetValue(HKEY key, const RegistryEntry& entry) {
    switch (entry.type) {
    case ValueType::None:
        return S_OK;
    case ValueType::String:
        return SetString(key, entry.name, entry.text);
    case ValueType::Number:
        return FromStatus(RegSetValueExW(key, entry.name, 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&entry.number),
                                         sizeof entry.number));
    // The path is read at write time, so it names the file doing the registering.
    case ValueType::ModulePath: {
        wchar_t path[kModulePathSize];
        HRESULT hr = GetModulePath(path, kModulePathSize);
        return FAILED(hr) ? hr : SetString(key, entry.name, path);
    }
    }
    // Reached only for a type value outside the enumeration.
    return E_INVALIDARG;
}

HRESULT WriteEntry(const RegistryEntry& entry) {
    // A replaced key loses its whole subtree first, so entries from an older registration do not
    // survive; a tree that is already missing is no failure.
    if (entry.kind == KeyKind::Replaced) {
        LSTATUS status = RegDeleteTreeW(entry.root, entry.key);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return FromStatus(status);
    }
    HKEY raw = nullptr;
    // RegCreateKeyExW also opens a key that already exists, so values are overwritten in place.
    HRESULT hr =
        FromStatus(RegCreateKeyExW(entry.root, entry.key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE, nullptr, &raw, nullptr));
    if (FAILED(hr))
        return hr;
    UniqueHkey key(raw);
    return SetValue(key.get(), entry);
}

HRESULT RemoveEntry(const RegistryEntry& entry) {
    switch (entry.kind) {
    // Kept keys stay. Inside rows come after their replaced key's row, so the reverse pass reaches
    // them first and leaves them for that row's tree deletion.
    case KeyKind::Kept:
    case KeyKind::Inside:
        return S_OK;
    case KeyKind::Replaced: {
        LSTATUS status = RegDeleteTreeW(entry.root, entry.key);
        return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
    }
    case KeyKind::Ordinary:
        break;
    }
    HKEY raw = nullptr;
    LSTATUS status = RegOpenKeyExW(entry.root, entry.key, 0, KEY_READ | KEY_WRITE, &raw);
    if (status == ERROR_FILE_NOT_FOUND)
        return S_OK;
    if (status != ERROR_SUCCESS)
        return FromStatus(status);
    UniqueHkey key(raw);
    // Only the value this row wrote is deleted; a key-only row deletes no value.
    if (entry.type != ValueType::None) {
        status = RegDeleteValueW(key.get(), entry.name);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return FromStatus(status);
    }
    // Values and keys written by someone else (the user's settings, other programs'
    // entries) keep the key: removing it would take them along.
    if (HasOtherContent(key.get()))
        return S_OK;
    // The open handle is let go before the key itself is deleted.
    key.reset();
    status = RegDeleteKeyW(entry.root, entry.key);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

// The rows of the class entries, with the key paths they are built from.
class ClassRows {
public:
    explicit ClassRows(const ComServer& server) {
        for (std::size_t i = 0; i < server.classCount; ++i)
            Add(server.classes[i], server);
    }
    const RegistryEntry* data() const { return rows_.data(); }
    std::size_t size() const { return rows_.size(); }

private:
    // A deque keeps earlier strings in place when one is appended, so the pointers stored in rows
    // stay valid for the life of the ClassRows.
    const wchar_t* Path(std::wstring path) {
        paths_.push_back(std::move(path));
        return paths_.back().c_str();
    }
    void Add(const ClassEntry& c, const ComServer& server) {
        const HKEY root = HKEY_CLASSES_ROOT;
        const std::wstring progId = c.progId;
        const std::wstring viProgId = c.versionIndependentProgId;
        const std::wstring clsidKey = std::wstring(L"CLSID\\") + c.clsidText;
        // Each class yields 14 rows in this order. Removal runs them backward: the ProgID\CLSID
        // row goes first and leaves the ProgID key empty, then the ProgID row deletes its value
        // and the now empty key.
        rows_.push_back(StringRow(root, c.progId, KeyKind::Ordinary, nullptr, c.friendlyName));
        rows_.push_back(
            StringRow(root, Path(progId + L"\\CLSID"), KeyKind::Ordinary, nullptr, c.clsidText));
        rows_.push_back(StringRow(root, c.versionIndependentProgId, KeyKind::Ordinary, nullptr,
                                  c.friendlyName));
        rows_.push_back(
            StringRow(root, Path(viProgId + L"\\CLSID"), KeyKind::Ordinary, nullptr, c.clsidText));
        rows_.push_back(
            StringRow(root, Path(viProgId + L"\\CurVer"), KeyKind::Ordinary, nullptr, c.progId));
        // The shared CLSID parent is only ensured, never removed.
        rows_.push_back(KeyRow(root, L"CLSID", KeyKind::Kept));
        const wchar_t* key = Path(clsidKey);
        // The class's own CLSID key is the replaced one, which wipes its old subkeys. Every later
        // row under it is Inside and is removed with that tree.
        rows_.push_back(StringRow(root, key, KeyKind::Replaced, nullptr, c.friendlyName));
        rows_.push_back(
            StringRow(root, Path(clsidKey + L"\\ProgID"), KeyKind::Inside, nullptr, c.progId));
        rows_.push_back(StringRow(root, Path(clsidKey + L"\\VersionIndependentProgID"),
                                  KeyKind::Inside, nullptr, c.versionIndependentProgId));
        rows_.push_back(KeyRow(root, Path(clsidKey + L"\\Programmable"), KeyKind::Replaced));
        const wchar_t* server32 = Path(clsidKey + L"\\InprocServer32");
        rows_.push_back(ModulePathRow(root, server32, KeyKind::Inside, nullptr));
        rows_.push_back(
            StringRow(root, server32, KeyKind::Inside, L"ThreadingModel", L"apartment"));
        rows_.push_back(StringRow(root, key, KeyKind::Inside, L"AppID", server.appIdText));
        rows_.push_back(StringRow(root, Path(clsidKey + L"\\TypeLib"), KeyKind::Inside, nullptr,
                                  server.libIdText));
    }

    std::deque<std::wstring> paths_;
    std::vector<RegistryEntry> rows_;
};

// AsLoaded lets REGKIND_REGISTER record the path the loader resolved. ModulePath loads without
// registering and passes the module path to RegisterTypeLib itself.
HRESULT RegisterTypeLibrary(TypeLibraryPath registeredPath) {
    ITypeLib* library = nullptr;
    if (registeredPath == TypeLibraryPath::AsLoaded) {
        HRESULT hr = LoadModuleTypeLibrary(REGKIND_REGISTER, &library);
        if (SUCCEEDED(hr))
            library->Release();
        return hr;
    }
    wchar_t path[kModulePathSize];
    HRESULT hr = GetModulePath(path, kModulePathSize);
    if (SUCCEEDED(hr))
        hr = LoadModuleTypeLibrary(REGKIND_NONE, &library);
    if (FAILED(hr))
        return hr;
    hr = RegisterTypeLib(library, path, nullptr);
    library->Release();
    return hr;
}

HRESULT UnregisterTypeLibrary() {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadModuleTypeLibrary(REGKIND_NONE, &library);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    hr = library->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        // Removing a registration that is not there leaves the wanted state: not a failure.
        wchar_t libId[40] = {};
        wchar_t key[96] = {};
        StringFromGUID2(attr->guid, libId, 40);
        // Version numbers are written in hex, so version 1.10 gives the subkey 1.a.
        swprintf(key, 96, L"TypeLib\\%ls\\%x.%x", libId, attr->wMajorVerNum, attr->wMinorVerNum);
        HKEY raw = nullptr;
        // Checking that the key exists first leaves hr at the S_OK from GetLibAttr when the
        // registration is missing.
        LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &raw);
        if (status == ERROR_SUCCESS) {
            RegCloseKey(raw);
            hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                   attr->syskind);
        } else if (status != ERROR_FILE_NOT_FOUND) {
            hr = FromStatus(status);
        }
        library->ReleaseTLibAttr(attr);
    }
    library->Release();
    return hr;
}

} // namespace

RegistryEntry KeyRow(HKEY root, const wchar_t* key, KeyKind kind) {
    return {root, key, kind, ValueType::None, nullptr, nullptr, 0};
}

RegistryEntry StringRow(HKEY root, const wchar_t* key, KeyKind kind, const wchar_t* name,
                        const wchar_t* text) {
    return {root, key, kind, ValueType::String, name, text, 0};
}

RegistryEntry NumberRow(HKEY root, const wchar_t* key, KeyKind kind, const wchar_t* name,
                        DWORD number) {
    return {root, key, kind, ValueType::Number, name, nullptr, number};
}

RegistryEntry ModulePathRow(HKEY root, const wchar_t* key, KeyKind kind, const wchar_t* name) {
    return {root, key, kind, ValueType::ModulePath, name, nullptr, 0};
}

HRESULT WriteRegistryEntries(const RegistryEntry* entries, std::size_t count) {
    // Rows written before a failure stay written.
    for (std::size_t i = 0; i < count; ++i) {
        HRESULT hr = WriteEntry(entries[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT RemoveRegistryEntries(const RegistryEntry* entries, std::size_t count) {
    // Counting down with i-- > 0 visits count-1 through 0 and does nothing when count is 0, with
    // no unsigned wraparound.
    for (std::size_t i = count; i-- > 0;) {
        HRESULT hr = RemoveEntry(entries[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT RegisterClasses(const ComServer& server) {
    try {
        // Building the rows allocates strings and vector storage; a bad_alloc from that becomes
        // E_OUTOFMEMORY.
        ClassRows rows(server);
        HRESULT hr = WriteRegistryEntries(rows.data(), rows.size());
        return FAILED(hr) ? hr : RegisterTypeLibrary(server.typeLibraryPath);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT UnregisterClasses(const ComServer& server) {
    try {
        ClassRows rows(server);
        HRESULT hr = RemoveRegistryEntries(rows.data(), rows.size());
        // Class entries go before the type library, so a failure there leaves the type library
        // registered.
        return FAILED(hr) ? hr : UnregisterTypeLibrary();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace qv

// Registration of Tolbrane.dll: its AppID and file-type entries, the class entries and the
// type library. Each key has a kind that says what registration and unregistration do:
//  - kept: created when missing, never removed (shared parents such as CLSID);
//  - removed: written over what is there; deleted at unregistration once it has no subkeys;
//  - replaced: deleted with its subtree before it is written, and with it at unregistration;
//  - inside: lives in a replaced key, so it goes with it.
#include "registrar.h"

#include "handles.h"
#include "module.h"

#include <Tolbrane_h.h>

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace qv::tolbrane {
namespace {

enum class Kind { Kept, Removed, Replaced, Inside };

// A value of `kModulePath` stands for the library's own full path.
const wchar_t kModulePath[] = L"%MODULE%";

struct RegRow {
    const wchar_t* key;
    Kind kind;
    const wchar_t* valueName; // null: the row sets no value; L"": the default value
    const wchar_t* data;
};

#define QV_APPID L"{9CCC1E17-1B67-42BB-A583-FF0B65BD0F28}"
#define QV_CLSID L"{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}"
#define QV_PROGID L"Zandrel.VavurErivudi.WhiteList"
#define QV_FRIENDLY L"CWhiteList Object"

const RegRow kAppIdRows[] = {
    {L"AppID", Kind::Kept, nullptr, nullptr},
    {L"AppID\\" QV_APPID, Kind::Removed, L"", L"Tolbrane"},
    {L"AppID\\Tolbrane.DLL", Kind::Removed, L"AppID", QV_APPID},
    {L"FileType", Kind::Kept, nullptr, nullptr},
    {L"FileType\\" QV_CLSID, Kind::Replaced, L"", L"VavurErivudi WhiteList"},
    // The list file's first four bytes, "#qmr", identify it.
    {L"FileType\\" QV_CLSID L"\\0", Kind::Inside, L"", L"0,4, FFFFFFFF, 23716D72"},
};

const RegRow kClassRows[] = {
    {QV_PROGID L".1", Kind::Removed, L"", QV_FRIENDLY},
    {QV_PROGID L".1\\CLSID", Kind::Removed, L"", QV_CLSID},
    {QV_PROGID, Kind::Removed, L"", QV_FRIENDLY},
    {QV_PROGID L"\\CLSID", Kind::Removed, L"", QV_CLSID},
    {QV_PROGID L"\\CurVer", Kind::Removed, L"", QV_PROGID L".1"},
    {L"CLSID", Kind::Kept, nullptr, nullptr},
    {L"CLSID\\" QV_CLSID, Kind::Replaced, L"", QV_FRIENDLY},
    {L"CLSID\\" QV_CLSID L"\\ProgID", Kind::Inside, L"", QV_PROGID L".1"},
    {L"CLSID\\" QV_CLSID L"\\VersionIndependentProgID", Kind::Inside, L"", QV_PROGID},
    {L"CLSID\\" QV_CLSID L"\\Programmable", Kind::Replaced, nullptr, nullptr},
    {L"CLSID\\" QV_CLSID L"\\InprocServer32", Kind::Inside, L"", kModulePath},
    {L"CLSID\\" QV_CLSID L"\\InprocServer32", Kind::Inside, L"ThreadingModel", L"apartment"},
    {L"CLSID\\" QV_CLSID, Kind::Inside, L"AppID", QV_APPID},
    {L"CLSID\\" QV_CLSID L"\\TypeLib", Kind::Inside, L"", QV_APPID},
};

HRESULT FromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

template <std::size_t N> HRESULT WriteRows(const RegRow (&rows)[N]) {
    for (const RegRow& row : rows) {
        if (row.kind == Kind::Replaced) {
            LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, row.key);
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                return FromStatus(status);
        }
        HKEY raw = nullptr;
        HRESULT hr = FromStatus(RegCreateKeyExW(HKEY_CLASSES_ROOT, row.key, 0, nullptr, 0,
                                                KEY_READ | KEY_WRITE, nullptr, &raw, nullptr));
        if (FAILED(hr))
            return hr;
        UniqueHkey key(raw);
        if (!row.valueName)
            continue;
        const wchar_t* data = row.data == kModulePath ? ModulePath() : row.data;
        DWORD bytes = static_cast<DWORD>((wcslen(data) + 1) * sizeof(wchar_t));
        hr = FromStatus(RegSetValueExW(key.get(), row.valueName, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(data), bytes));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT RemoveKeyWithoutSubkeys(const wchar_t* path) {
    HKEY raw = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &raw);
    if (status == ERROR_FILE_NOT_FOUND)
        return S_OK;
    if (status != ERROR_SUCCESS)
        return FromStatus(status);
    DWORD subkeys = 0;
    {
        UniqueHkey key(raw);
        status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            return FromStatus(status);
    }
    if (subkeys != 0)
        return S_OK;
    status = RegDeleteKeyW(HKEY_CLASSES_ROOT, path);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

template <std::size_t N> HRESULT RemoveRows(const RegRow (&rows)[N]) {
    // Children come after their parents in the tables, so walk them backwards.
    for (std::size_t i = N; i-- > 0;) {
        const RegRow& row = rows[i];
        HRESULT hr = S_OK;
        if (row.kind == Kind::Replaced) {
            LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, row.key);
            if (status != ERROR_FILE_NOT_FOUND)
                hr = FromStatus(status);
        } else if (row.kind == Kind::Removed) {
            hr = RemoveKeyWithoutSubkeys(row.key);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT RegisterTypeLibrary() {
    ComPtr<ITypeLib> lib;
    return LoadTypeLibEx(ModulePath(), REGKIND_REGISTER, &lib);
}

HRESULT UnregisterTypeLibrary() {
    ComPtr<ITypeLib> lib;
    HRESULT hr = LoadTypeLibEx(ModulePath(), REGKIND_NONE, &lib);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    // Not registered (any more) is what unregistration wants.
    wchar_t libid[40];
    wchar_t key[96];
    StringFromGUID2(attr->guid, libid, ARRAYSIZE(libid));
    wsprintfW(key, L"TypeLib\\%s\\%x.%x", libid, attr->wMajorVerNum, attr->wMinorVerNum);
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &raw) == ERROR_SUCCESS) {
        UniqueHkey opened(raw);
        hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                               attr->syskind);
    }
    lib->ReleaseTLibAttr(attr);
    return hr;
}

} // namespace

HRESULT RegisterServer() {
    if (!ModulePath()[0])
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    HRESULT hr = WriteRows(kAppIdRows);
    if (SUCCEEDED(hr))
        hr = WriteRows(kClassRows);
    if (SUCCEEDED(hr))
        hr = RegisterTypeLibrary();
    return hr;
}

HRESULT UnregisterServer() {
    HRESULT hr = RemoveRows(kClassRows);
    if (SUCCEEDED(hr))
        hr = UnregisterTypeLibrary();
    if (SUCCEEDED(hr))
        hr = RemoveRows(kAppIdRows);
    return hr;
}

} // namespace qv::tolbrane

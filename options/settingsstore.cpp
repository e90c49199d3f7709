#include "settingsstore.h"

#include "message.h"
#include "options_resource.h"
#include "product.h"
#include "quorvane_h.h"
#include "textbuf.h"

#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>

namespace qv {
namespace {

// The record lives in a shared data section of the library: the loader maps the same pages
// into every process that loads the library file and fills them from the file's initial
// values exactly once, so the defaults need no initialisation step and no creation race,
// and the record's life is exactly that of the library in the user's processes. A named
// mapping would need both, and could be taken over by anyone who knows its name.
// After the record, in the same variable so that the record stays first in the section,
// the generation of its window table: readers of the table take no lock.
struct SharedSection {
    SharedSettings settings;
    std::atomic<std::uint32_t> windowTableGeneration;
};
__attribute__((section(".shared"), shared)) SharedSection g_shared = {kInitialSettings, {0}};

constexpr const char kProgIdOfPub[] = "Zandrel.VavurErivudi.1";

HRESULT LastErrorResult() {
    DWORD error = GetLastError();
    // A value that is already an HRESULT (or zero) is returned as it is.
    return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                            : HRESULT_FROM_WIN32(error);
}

bool OpenSettingsKey(UniqueHkey* key, LSTATUS* status = nullptr) {
    HKEY raw = nullptr;
    LSTATUS s = RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, kSettingsKeyAccess, &raw);
    if (status)
        *status = s;
    if (s != ERROR_SUCCESS)
        return false;
    key->reset(raw);
    return true;
}

void WriteDword(HKEY key, const char* name, std::int32_t value) {
    DWORD data = static_cast<DWORD>(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// Copies a stored DWORD into `field` only when it is one: another type or size keeps the
// field as it is.
void ReadDword(HKEY key, const char* name, std::int32_t* field) {
    DWORD type = 0, data = 0, size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof data)
        *field = static_cast<std::int32_t>(data);
}

// A stored path longer than the field fails the read (ERROR_MORE_DATA) and keeps the field.
void ReadSoundFile(HKEY key, char* field) {
    char buffer[kSoundFileSize + 1] = {};
    DWORD type = 0, size = kSoundFileSize;
    if (RegQueryValueExA(key, "SoundFile", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
    CopyText(field, kSoundFileSize, buffer, size);
}

HRESULT SetPath(const std::string& path, BSTR* whiteListPath) {
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return HRESULT_FROM_WIN32(GetLastError());
    BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (!wide)
        return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, length);
    SysFreeString(*whiteListPath);
    *whiteListPath = wide;
    return S_OK;
}

} // namespace

SharedSettings& Settings() {
    return g_shared.settings;
}

std::atomic<std::uint32_t>& WindowTableGeneration() {
    return g_shared.windowTableGeneration;
}

HRESULT OpenSharedState(SharedStateHandles* handles, BSTR* whiteListPath) {
    handles->dataMutex.reset(CreateMutexA(nullptr, FALSE, kDataMutexName));
    if (!handles->dataMutex) {
        HRESULT hr = LastErrorResult();
        ShowMessage(IDS_ERROR_CREATING_MUTEX);
        return hr;
    }
    handles->optionsMutex.reset(CreateMutexA(nullptr, FALSE, kOptionsMutexName));
    if (!handles->optionsMutex) {
        HRESULT hr = LastErrorResult();
        ShowMessage(IDS_ERROR_CREATING_MUTEX);
        return hr;
    }
    PrepareWhiteListPath(whiteListPath);
    LoadSettings();
    return S_OK;
}

HRESULT PrepareWhiteListPath(BSTR* whiteListPath) {
    char moduleFileName[MAX_PATH + 1] = {};
    HMODULE module = GetModuleHandleA("Quorvane.dll");
    DWORD n = module ? GetModuleFileNameA(module, moduleFileName, MAX_PATH) : 0;
    if (n == 0 || n >= MAX_PATH) {
        HRESULT hr = n == 0 ? LastErrorResult() : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        if (SUCCEEDED(hr))
            hr = E_FAIL;
        ReportError(IDS_ERROR_MODULE_FILENAME, IID_IPub, kProgIdOfPub);
        ShowMessage(IDS_ERROR_MODULE_FILENAME);
        return hr;
    }
    char documents[MAX_PATH + 1] = {};
    bool known =
        SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) == S_OK &&
        documents[0] != '\0';
    return PrepareWhiteListPathFrom(moduleFileName, known ? documents : nullptr, whiteListPath);
}

HRESULT PrepareWhiteListPathFrom(const char* moduleFileName, const char* documentsFolder,
                                 BSTR* whiteListPath) {
    if (!moduleFileName || !whiteListPath)
        return E_POINTER;
    const char* lastBackslash = std::strrchr(moduleFileName, '\\');
    if (!lastBackslash) {
        ShowMessage(IDS_INVALID_MODULE_FILENAME);
        return E_FAIL;
    }
    try {
        const std::string installed =
            std::string(moduleFileName, lastBackslash) + kWhiteListFileName;
        if (!documentsFolder)
            return SetPath(installed, whiteListPath);

        const std::string target = std::string(documentsFolder) + kWhiteListFileName;
        // The user's copy is never overwritten: a target that exists is the one to use.
        if (CopyFileA(installed.c_str(), target.c_str(), TRUE) ||
            GetLastError() == ERROR_FILE_EXISTS)
            return SetPath(target, whiteListPath);

        HRESULT copyError = LastErrorResult();
        ReportError(IDS_ERROR_COPYING_WHITE_LIST, IID_IPub, kProgIdOfPub);
        ShowMessage(IDS_ERROR_COPYING_WHITE_LIST);
        // The list is then used in place, so blocking still consults it.
        HRESULT hr = SetPath(installed, whiteListPath);
        return FAILED(hr) ? hr : copyError;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void LoadSettings() {
    SharedSettings& s = Settings();
    if (s.loaded)
        return;
    s.loaded = 1;

    UniqueHkey key;
    LSTATUS status = ERROR_SUCCESS;
    if (OpenSettingsKey(&key, &status)) {
        HKEY k = key.get();
        ReadDword(k, "Enable", &s.enable);
        ReadDword(k, "AddToContextMenu", &s.addToContextMenu);
        ReadDword(k, "EnableWhiteList", &s.enableWhiteList);
        ReadDword(k, "EnableHistory", &s.enableHistory);
        ReadDword(k, "Hotkey", &s.hotkey);
        ReadDword(k, "ShowStatusMsg", &s.showStatusMsg);
        ReadDword(k, "Beep", &s.beep);
        ReadDword(k, "PlayDefaultSound", &s.playDefaultSound);
        ReadDword(k, "PlaySoundFile", &s.playSoundFile);
        ReadSoundFile(k, s.soundFile);
        ReadDword(k, "BlockedTotal", &s.blockedTotal);
        ReadDword(k, "BlockFlash", &s.blockFlash);
        ReadDword(k, "BlockResize", &s.blockResize);
        ReadDword(k, "BlockImages", &s.blockImages);
        ReadDword(k, "BlockUncachedImages", &s.blockUncachedImages);
        ReadDword(k, "BlockAnimHotkey", &s.blockAnimHotkey);
        return;
    }
    if (status != ERROR_FILE_NOT_FOUND) {
        ShowMessage(IDS_ERROR_LOADING_SETTINGS);
        return;
    }
    // First run: the vendor key, then the settings key with the current Enable.
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kSettingsKeyAccess, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return;
    RegCloseKey(raw);
    raw = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kSettingsKeyAccess, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
        ShowMessage(IDS_ERROR_CREATING_KEY);
        return;
    }
    key.reset(raw);
    WriteDword(key.get(), "Enable", s.enable);
}

void ToggleEnabled() {
    SharedSettings& s = Settings();
    s.enable = s.enable ? 0 : 1;
    UniqueHkey key;
    if (OpenSettingsKey(&key))
        WriteDword(key.get(), "Enable", s.enable);
}

bool SaveSettings(HANDLE dataMutex, const OptionValues& values,
                  const std::function<void()>& alsoUnderMutex) {
    MutexLock lock(dataMutex, kSaveWaitMs);
    if (!lock.acquired()) {
        ShowMessage(IDS_SAVE_TIMED_OUT);
        return false;
    }
    SharedSettings& s = Settings();
    ApplyOptionValues(values, &s);
    UniqueHkey key;
    if (!OpenSettingsKey(&key)) {
        ShowMessage(IDS_ERROR_SAVING_SETTINGS);
    } else {
        HKEY k = key.get();
        WriteDword(k, "AddToContextMenu", s.addToContextMenu);
        WriteDword(k, "EnableWhiteList", s.enableWhiteList);
        WriteDword(k, "EnableHistory", s.enableHistory);
        WriteDword(k, "Hotkey", s.hotkey);
        WriteDword(k, "ShowStatusMsg", s.showStatusMsg);
        WriteDword(k, "Beep", s.beep);
        WriteDword(k, "PlayDefaultSound", s.playDefaultSound);
        WriteDword(k, "PlaySoundFile", s.playSoundFile);
        RegSetValueExA(k, "SoundFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(s.soundFile),
                       static_cast<DWORD>(BoundedLength(s.soundFile, kSoundFileSize - 1) + 1));
        WriteDword(k, "BlockFlash", s.blockFlash);
        WriteDword(k, "BlockResize", s.blockResize);
        WriteDword(k, "BlockImages", s.blockImages);
        WriteDword(k, "BlockUncachedImages", s.blockUncachedImages);
        WriteDword(k, "BlockAnimHotkey", s.blockAnimHotkey);
        key.reset();
    }
    if (alsoUnderMutex)
        alsoUnderMutex();
    return true;
}

void CountBlockedPopup() {
    CountBlockedPopup(&Settings());
}

void StoreBlockedTotal() {
    UniqueHkey key;
    if (OpenSettingsKey(&key))
        WriteDword(key.get(), "BlockedTotal", Settings().blockedTotal);
}

} // namespace qv

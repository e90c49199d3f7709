// The shared settings record of this process's library, its registry persistence and the
// start-up step of each browser helper object.
#pragma once

#include "handles.h"
#include "sharedsettings.h"

#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace qv {

constexpr const char kDataMutexName[] = "MutexToProtectPubData";
constexpr const char kOptionsMutexName[] = "MutexForOptionsDlg";
constexpr const char kWhiteListFileName[] = "\\Tolbrane.qtx";
// The settings key is opened with KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY.
constexpr REGSAM kSettingsKeyAccess = 0x2001F;

constexpr DWORD kOptionsOpenWaitMs = 5000;
constexpr DWORD kSaveWaitMs = 10000;
constexpr DWORD kRecordWaitMs = 1000;

// The one record shared by every process that loaded the library.
SharedSettings& Settings();
// The generation of the record's window table, shared the same way (see windowtable.h).
std::atomic<std::uint32_t>& WindowTableGeneration();

// What each browser helper object owns from its start-up.
struct SharedStateHandles {
    UniqueHandle dataMutex;
    UniqueHandle optionsMutex;
};

// Creates the data mutex, then the options mutex, then prepares the white list path and
// loads the settings. A mutex that cannot be created shows message 102 and returns the
// system error; otherwise S_OK, whatever the path and the load report.
HRESULT OpenSharedState(SharedStateHandles* handles, BSTR* whiteListPath);

// Sets `*whiteListPath` (freeing what it held) to the list file this process uses: the
// user's copy in the documents folder, seeded from the installation folder.
HRESULT PrepareWhiteListPath(BSTR* whiteListPath);
// The same from a given module file name and documents folder (null: not known).
HRESULT PrepareWhiteListPathFrom(const char* moduleFileName, const char* documentsFolder,
                                 BSTR* whiteListPath);

// Fills the record from the registry, once for all processes sharing it.
void LoadSettings();

// Turns popup blocking on or off and stores the new "Enable".
void ToggleEnabled();

// Takes the data mutex (message 517 when it does not come within 10000 ms), copies the
// sheet's values into the record, stores them, runs `alsoUnderMutex` (the browser settings
// and the white list are stored under the same mutex) and releases the mutex. False when
// the mutex was not obtained.
bool SaveSettings(HANDLE dataMutex, const OptionValues& values,
                  const std::function<void()>& alsoUnderMutex = {});

// The counters and registry side of a blocked popup: both counters go up at once; the
// caller then holds the data mutex (1000 ms) around StoreBlockedTotal and its history append.
void CountBlockedPopup();
void StoreBlockedTotal();

} // namespace qv

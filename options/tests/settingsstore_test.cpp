/*
 * Tests for the settings store against the real per-user registry, in-process and across
 * processes. The helpers read and write values under kProductKey directly. The SettingsStore
 * fixture wipes the stored tree and resets the in-memory Settings() record before and after each
 * test. Each test drives LoadSettings, ToggleEnabled, SaveSettings, the popup counters or
 * OpenSharedState, and checks the record, the stored values and the message boxes caught by
 * MessageBoxWatcher. The WhiteListPath fixture builds throwaway install and documents folders to
 * test where the list file ends up.
 */
#include "settingsstore.h"

#include "messagebox_watcher.h"
#include "product.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qv {
namespace {

using test::MessageBoxWatcher;
using Texts = std::vector<std::string>;

// Returns the stored DWORD, or `missing` when the value is absent or is not a DWORD, since
// RRF_RT_REG_DWORD makes RegGetValueA refuse other types.
DWORD StoredDword(const char* name, DWORD missing = 0xDEADBEEF) {
    DWORD v = missing, size = sizeof v;
    if (RegGetValueA(HKEY_CURRENT_USER, kProductKey, name, RRF_RT_REG_DWORD, nullptr, &v, &size) !=
        ERROR_SUCCESS)
        return missing;
    return v;
}

std::string StoredString(const char* name) {
    char buf[1024] = {};
    // One byte short of the buffer, so the zeroed last byte always ends the string.
    DWORD size = sizeof buf - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, kProductKey, name, RRF_RT_REG_SZ, nullptr, buf, &size) !=
        ERROR_SUCCESS)
        return "<missing>";
    return buf;
}

// Writes raw bytes with any type and size, so tests can plant values of the wrong type or length;
// the ASSERT only ends this helper early, not the calling test.
void Store(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}
void StoreDword(const char* name, DWORD value) {
    Store(name, REG_DWORD, &value, sizeof value);
}

class SettingsStore : public testing::Test {
protected:
    // The record outlives each test inside the process, so it is reset to kInitialSettings along
    // with the registry; otherwise the `loaded` flag from an earlier test would skip loading.
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");
        Settings() = kInitialSettings;
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi"); }
};

TEST_F(SettingsStore, FirstRunCreatesTheKeysWithEnableAndShowsNothing) {
    MessageBoxWatcher boxes;
    LoadSettings();
    // On the first run nothing is stored yet, so Enable is written as 1 and the vendor key is
    // created.
    EXPECT_EQ(1, Settings().loaded);
    EXPECT_EQ(1u, StoredDword("Enable"));
    HKEY vendor = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, KEY_READ, &vendor));
    RegCloseKey(vendor);
    EXPECT_EQ(0xDEADBEEFu, StoredDword("Hotkey")) << "only Enable is written";

    // Loaded once: a value changed by hand is not read again.
    StoreDword("Hotkey", 16);
    LoadSettings();
    // 17 is the default hotkey: the second LoadSettings sees the record already loaded and ignores
    // the stored 16.
    EXPECT_EQ(17, Settings().hotkey);
    EXPECT_EQ(Texts{}, boxes.Texts());
}

TEST_F(SettingsStore, StoredValuesLoadAndValuesOfTheWrongTypeOrSizeKeepTheDefaults) {
    StoreDword("Enable", 0);
    StoreDword("Hotkey", 0xFFFFFFFF);
    StoreDword("Beep", 1);
    StoreDword("BlockedTotal", 41);
    StoreDword("BlockAnimHotkey", 0x0341);
    Store("ShowStatusMsg", REG_SZ, "0", 2);                  // a string: ignored
    Store("BlockResize", REG_BINARY, "\0\0\0\0\0\0\0\0", 8); // too long: ignored
    Store("PlayDefaultSound", REG_DWORD, "\0\0", 2);         // too short: ignored
    std::string longPath(400, 'p');
    Store("SoundFile", REG_SZ, longPath.c_str(), static_cast<DWORD>(longPath.size() + 1));
    // Clears the default path so that a refused value shows as an empty string rather than as a
    // leftover default.
    std::memset(Settings().soundFile, 0, sizeof Settings().soundFile);

    MessageBoxWatcher boxes;
    LoadSettings();
    const SharedSettings& s = Settings();
    EXPECT_EQ(0, s.enable);
    // The stored 0xFFFFFFFF lands in a signed field as -1.
    EXPECT_EQ(-1, s.hotkey);
    EXPECT_EQ(1, s.beep);
    EXPECT_EQ(41, s.blockedTotal);
    // The session count is never loaded: it starts at 0 whatever is stored.
    EXPECT_EQ(0, s.blockedSession);
    EXPECT_EQ(0x0341, s.blockAnimHotkey);
    EXPECT_EQ(1, s.showStatusMsg);
    EXPECT_EQ(1, s.blockResize);
    EXPECT_EQ(1, s.playDefaultSound);
    EXPECT_STREQ("", s.soundFile) << "an over-long path is refused";
    EXPECT_EQ(Texts{}, boxes.Texts());
}

TEST_F(SettingsStore, ASoundFileThatFitsIsLoaded) {
    const char path[] = "C:\\media\\ding.wav";
    Store("SoundFile", REG_SZ, path, sizeof path);
    LoadSettings();
    EXPECT_STREQ(path, Settings().soundFile);
}

TEST_F(SettingsStore, ToggleEnabledFlipsAndStoresEnable) {
    LoadSettings();
    ToggleEnabled();
    // Each toggle changes the record and writes Enable at once: 1 becomes 0, then 0 becomes 1.
    EXPECT_EQ(0, Settings().enable);
    EXPECT_EQ(0u, StoredDword("Enable"));
    ToggleEnabled();
    EXPECT_EQ(1, Settings().enable);
    EXPECT_EQ(1u, StoredDword("Enable"));
}

// Every value differs from the defaults (hotkey 16 against 17, enable 0 against 1), so each saved
// value can be told apart from one left unchanged.
OptionValues SheetValues() {
    OptionValues v = {};
    v.enable = 0;
    v.addToContextMenu = 0;
    v.enableWhiteList = 1;
    v.hotkey = 16;
    v.enableHistory = 0;
    v.showStatusMsg = 0;
    v.beep = 1;
    std::strcpy(v.soundFile, "C:\\ding.wav");
    v.playDefaultSound = 0;
    v.playSoundFile = 1;
    v.blockFlash = 1;
    v.blockResize = 0;
    v.blockImages = 1;
    v.blockAnimHotkey = 0x0246;
    v.blockUncachedImages = 1;
    return v;
}

TEST_F(SettingsStore, SaveStoresEverySheetValueButEnableUnderTheDataMutex) {
    LoadSettings();
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    bool ranHeld = false;
    MessageBoxWatcher boxes;
    // The callback runs while SaveSettings holds the mutex. The probe must run on another thread,
    // because a Windows mutex lets its owning thread acquire it again, so a zero wait from this
    // thread would succeed and prove nothing.
    ASSERT_TRUE(SaveSettings(mutex.get(), SheetValues(), [&] {
        std::thread other([&] { ranHeld = WaitForSingleObject(mutex.get(), 0) == WAIT_TIMEOUT; });
        other.join();
    }));
    EXPECT_TRUE(ranHeld) << "the browser settings and the list are stored under the mutex";
    // A zero wait that succeeds here shows the mutex was released; the ReleaseMutex below hands it
    // back.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex.get(), 0)) << "released afterwards";
    ReleaseMutex(mutex.get());

    EXPECT_EQ(0, Settings().enable) << "takes effect at once for all processes";
    EXPECT_EQ(1u, StoredDword("Enable")) << "but the stored Enable is left alone";
    const struct {
        const char* name;
        DWORD value;
    } expected[] = {{"AddToContextMenu", 0},    {"EnableWhiteList", 1},
                    {"EnableHistory", 0},       {"Hotkey", 16},
                    {"ShowStatusMsg", 0},       {"Beep", 1},
                    {"PlayDefaultSound", 0},    {"PlaySoundFile", 1},
                    {"BlockFlash", 1},          {"BlockResize", 0},
                    {"BlockImages", 1},         {"BlockUncachedImages", 1},
                    {"BlockAnimHotkey", 0x0246}};
    for (const auto& e : expected)
        EXPECT_EQ(e.value, StoredDword(e.name)) << e.name;
    EXPECT_EQ("C:\\ding.wav", StoredString("SoundFile"));
    // The total is kept out of the option values: it stays missing.
    EXPECT_EQ(0xDEADBEEFu, StoredDword("BlockedTotal"));
    EXPECT_EQ(Texts{}, boxes.Texts());
}

// Without LoadSettings the key does not exist. Saving still returns true and updates memory, and
// it reports the error in a box.
TEST_F(SettingsStore, SaveWithoutTheKeyKeepsTheValuesInMemoryAndSays516) {
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    MessageBoxWatcher boxes;
    EXPECT_TRUE(SaveSettings(mutex.get(), SheetValues()));
    EXPECT_EQ(16, Settings().hotkey);
    EXPECT_EQ(Texts{"Error saving settings."}, boxes.Texts());
}

TEST_F(SettingsStore, AnAbandonedDataMutexSavesNothingSays517AndIsNotKeptOwned) {
    LoadSettings();
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    // A thread that ends while owning the mutex leaves it abandoned, so the next wait returns
    // WAIT_ABANDONED.
    std::thread([&] { WaitForSingleObject(mutex.get(), 0); }).join(); // owner ends holding it
    MessageBoxWatcher boxes;
    EXPECT_FALSE(SaveSettings(mutex.get(), SheetValues()));
    // 17 is the untouched default: the abandoned wait makes SaveSettings store nothing, in memory
    // or in the registry.
    EXPECT_EQ(17, Settings().hotkey);
    EXPECT_EQ(0xDEADBEEFu, StoredDword("Hotkey"));
    EXPECT_EQ(Texts{"Popup Blocker timed out while saving your settings.  Please try again."},
              boxes.Texts());
    bool free = false;
    // A wait that returns WAIT_ABANDONED still grants ownership. A zero wait from a fresh thread
    // succeeds only if SaveSettings released it again.
    std::thread([&] {
        free = WaitForSingleObject(mutex.get(), 0) == WAIT_OBJECT_0;
        if (free)
            ReleaseMutex(mutex.get());
    }).join();
    EXPECT_TRUE(free);

    // A wait that fails outright (a handle that is no mutex) is no better.
    EXPECT_FALSE(SaveSettings(reinterpret_cast<HANDLE>(0x7FF0), SheetValues()));
    EXPECT_EQ(17, Settings().hotkey);
    // One box per failed save: the abandoned wait and the failed wait each add one.
    EXPECT_EQ(2u, boxes.Texts().size());
}

TEST_F(SettingsStore, BlockedPopupsCountTogetherAndTheTotalIsStored) {
    StoreDword("BlockedTotal", 7);
    LoadSettings();
    CountBlockedPopup();
    CountBlockedPopup();
    StoreBlockedTotal();
    EXPECT_EQ(2, Settings().blockedSession);
    // The counts add to both fields: the stored total 7 plus 2 blocked popups gives 9, and the
    // session count is 2.
    EXPECT_EQ(9, Settings().blockedTotal);
    EXPECT_EQ(9u, StoredDword("BlockedTotal"));
}

// The white list file: seeded from the installation folder into the documents folder.
class WhiteListPath : public testing::Test {
protected:
    // The folders are named after the process id so that test processes running at the same time
    // do not share files. module_ is never created; only its folder is used.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root_ = std::string(temp) + "qvlist" + std::to_string(GetCurrentProcessId());
        install_ = root_ + "\\install";
        documents_ = root_ + "\\documents";
        CreateDirectoryA(root_.c_str(), nullptr);
        CreateDirectoryA(install_.c_str(), nullptr);
        CreateDirectoryA(documents_.c_str(), nullptr);
        Write(install_ + "\\Tolbrane.qtx", "#qmr\r\r\n");
        module_ = install_ + "\\Quorvane.dll";
    }
    void TearDown() override {
        // path_ is an output of PrepareWhiteListPathFrom and is freed here, once per test.
        SysFreeString(path_);
        for (const std::string& f : {install_ + "\\Tolbrane.qtx", documents_ + "\\Tolbrane.qtx"})
            DeleteFileA(f.c_str());
        RemoveDirectoryA(install_.c_str());
        RemoveDirectoryA(documents_.c_str());
        RemoveDirectoryA(root_.c_str());
    }
    static void Write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Converts path_ to ANSI for comparison; a null path reads as an empty string.
    std::string Path() const {
        char narrow[1024] = {};
        WideCharToMultiByte(CP_ACP, 0, path_ ? path_ : L"", -1, narrow, sizeof narrow, nullptr,
                            nullptr);
        return narrow;
    }

    std::string root_, install_, documents_, module_;
    BSTR path_ = nullptr;
};

TEST_F(WhiteListPath, SeedsTheDocumentsFolderOnceAndNeverOverwritesTheUsersCopy) {
    MessageBoxWatcher boxes;
    ASSERT_EQ(S_OK, PrepareWhiteListPathFrom(module_.c_str(), documents_.c_str(), &path_));
    EXPECT_EQ(documents_ + "\\Tolbrane.qtx", Path());
    // The first call copies the installed list byte for byte, stray carriage returns included.
    EXPECT_EQ("#qmr\r\r\n", Read(documents_ + "\\Tolbrane.qtx"));

    Write(documents_ + "\\Tolbrane.qtx", "#qmr\r\r\nexample.com\r\n");
    // Once a copy exists in the documents folder, a later call keeps the user's edited file and
    // does not seed it again.
    ASSERT_EQ(S_OK, PrepareWhiteListPathFrom(module_.c_str(), documents_.c_str(), &path_));
    EXPECT_EQ(documents_ + "\\Tolbrane.qtx", Path());
    EXPECT_EQ("#qmr\r\r\nexample.com\r\n", Read(documents_ + "\\Tolbrane.qtx"));
    EXPECT_EQ(Texts{}, boxes.Texts());
}

TEST_F(WhiteListPath, UnknownDocumentsFolderUsesTheListInPlaceSilently) {
    MessageBoxWatcher boxes;
    // With no documents folder the installed file is used where it is, and no box is shown.
    ASSERT_EQ(S_OK, PrepareWhiteListPathFrom(module_.c_str(), nullptr, &path_));
    EXPECT_EQ(install_ + "\\Tolbrane.qtx", Path());
    EXPECT_EQ(Texts{}, boxes.Texts());
}

TEST_F(WhiteListPath, ACopyThatFailsFallsBackToTheInstalledListAndSays512) {
    DeleteFileA((install_ + "\\Tolbrane.qtx").c_str());
    MessageBoxWatcher boxes;
    // Clears any earlier COM error info, so GetErrorInfo below can only return what this call set.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              PrepareWhiteListPathFrom(module_.c_str(), documents_.c_str(), &path_));
    // Even on failure the path points at the installed list.
    EXPECT_EQ(install_ + "\\Tolbrane.qtx", Path());
    EXPECT_EQ(Texts{"Error copying white list file.  Tolbrane.qtx must be in the same "
                    "directory as Quorvane.dll."},
              boxes.Texts());
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR description = nullptr;
    info->GetDescription(&description);
    // 30 is the length of "Error copying white list file.", so only that prefix of the description
    // is compared.
    EXPECT_EQ(0, std::wcsncmp(L"Error copying white list file.", description, 30));
    SysFreeString(description);
    info->Release();
}

TEST_F(WhiteListPath, AModuleNameWithoutABackslashSays522) {
    MessageBoxWatcher boxes;
    EXPECT_EQ(E_FAIL, PrepareWhiteListPathFrom("Quorvane.dll", documents_.c_str(), &path_));
    // No folder can be split off the name, so path_ is left null.
    EXPECT_EQ(nullptr, path_);
    EXPECT_EQ(Texts{"Invalid module filename."}, boxes.Texts());
}

TEST_F(SettingsStore, OpenSharedStateMakesBothMutexesAndLoadsEvenWhenThePathFails) {
    SharedStateHandles handles;
    BSTR path = nullptr;
    MessageBoxWatcher boxes;
    // This test program is not Quorvane.dll: its module file name is not available.
    EXPECT_EQ(S_OK, OpenSharedState(&handles, &path));
    EXPECT_EQ(Texts{"Error getting module filename."}, boxes.Texts());
    EXPECT_TRUE(handles.dataMutex);
    EXPECT_TRUE(handles.optionsMutex);
    // Opening each mutex by name from here shows OpenSharedState created named mutexes, not
    // unnamed ones.
    UniqueHandle data(OpenMutexA(SYNCHRONIZE, FALSE, "MutexToProtectPubData"));
    UniqueHandle options(OpenMutexA(SYNCHRONIZE, FALSE, "MutexForOptionsDlg"));
    EXPECT_TRUE(data);
    EXPECT_TRUE(options);
    // Loading goes ahead after the failed module-name lookup, and the first run stores Enable.
    EXPECT_EQ(1, Settings().loaded);
    EXPECT_EQ(1u, StoredDword("Enable"));
    SysFreeString(path);
}

// Two live processes: the second one sees the first one's record and reads no registry.
TEST_F(SettingsStore, ASecondProcessSharesTheRecordWithoutReadingTheRegistry) {
    StoreDword("Hotkey", 16);
    StoreDword("BlockedTotal", 5);
    LoadSettings();
    ToggleEnabled();
    CountBlockedPopup();
    CountBlockedPopup();
    CountBlockedPopup();
    SharedSettings& s = Settings();
    // Fills the first browser window slot with this process's ids, so the child can check that the
    // table is shared too.
    s.browserWindows[0] = {0x1234, 0x5678, GetCurrentThreadId(), GetCurrentProcessId()};
    s.browserWindowCount = 1;
    // The parent already loaded 16; the child must still see 16 and not this 0.
    StoreDword("Hotkey", 0); // changed by hand: not seen while a process runs

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self +
                          "\" --gtest_also_run_disabled_tests "
                          "--gtest_filter=SharedSettingsChild.DISABLED_SeesTheFirstProcess";
    SetEnvironmentVariableA("QV_PARENT_PROCESS", std::to_string(GetCurrentProcessId()).c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a writable command line, hence &command[0] rather than c_str().
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 60000));
    DWORD code = 99;
    GetExitCodeProcess(process.get(), &code);
    // The child's exit code is 0 only if all of its expectations passed.
    EXPECT_EQ(0u, code) << "the second process saw another record";
    // The child's one CountBlockedPopup adds to the parent's 3, which shows the record is shared
    // memory and not a copy.
    EXPECT_EQ(4, s.blockedSession) << "and its count came back";
}

TEST(SharedSettingsChild, DISABLED_SeesTheFirstProcess) {
    const char* parent = std::getenv("QV_PARENT_PROCESS");
    ASSERT_NE(nullptr, parent);
    LoadSettings(); // already loaded by the first process: no registry read
    const SharedSettings& s = Settings();
    EXPECT_EQ(1, s.loaded);
    EXPECT_EQ(16, s.hotkey);
    EXPECT_EQ(0, s.enable);
    EXPECT_EQ(3, s.blockedSession);
    // The parent loaded 5 and counted 3 popups: 5 + 3 = 8.
    EXPECT_EQ(8, s.blockedTotal);
    ASSERT_EQ(1, s.browserWindowCount);
    EXPECT_EQ(0x1234u, s.browserWindows[0].window);
    EXPECT_EQ(0x5678u, s.browserWindows[0].object);
    EXPECT_EQ(static_cast<DWORD>(std::atoi(parent)), s.browserWindows[0].processId);
    CountBlockedPopup();
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(SettingsStore, AMutexNameTakenByAnotherKindOfObjectSays102AndFails) {
    // An event that already holds the data mutex's name makes creating the mutex fail with
    // ERROR_INVALID_HANDLE.
    UniqueHandle squatter(CreateEventA(nullptr, FALSE, FALSE, kDataMutexName));
    ASSERT_TRUE(squatter);
    SharedStateHandles handles;
    BSTR path = nullptr;
    MessageBoxWatcher boxes;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), OpenSharedState(&handles, &path));
    EXPECT_EQ(Texts{"Error creating mutex."}, boxes.Texts());
    // OpenSharedState stops at the mutex failure: nothing is loaded and no path is set.
    EXPECT_EQ(0, Settings().loaded) << "nothing else was done";
    EXPECT_EQ(nullptr, path);
}

TEST_F(SettingsStore, ASettingsKeyThatCannotBeOpenedSays521AndKeepsTheDefaults) {
    // The user's hive, as this process sees it, is a key that is deleted meanwhile: opening
    // below it fails with an error other than "not found".
    HKEY hive = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QvDeletedHive", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &hive, nullptr));
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QvDeletedHive");
    // Redirects HKEY_CURRENT_USER to a deleted key for this process, so every open under it fails
    // with a key-deleted error rather than not-found.
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, hive));
    MessageBoxWatcher boxes;
    LoadSettings();
    // The override is undone right after the load, so the checks and TearDown use the real hive
    // again.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(hive);
    EXPECT_EQ(Texts{"Error loading settings."}, boxes.Texts());
    // A load that fails still marks the record loaded and keeps the default hotkey of 17.
    EXPECT_EQ(1, Settings().loaded);
    EXPECT_EQ(17, Settings().hotkey);
}

TEST_F(SettingsStore, ASettingsKeyThatCannotBeCreatedOnTheFirstRunSays523) {
    // A volatile vendor key cannot hold the lasting settings key.
    HKEY vendor = nullptr;
    // The registry refuses a lasting subkey under a volatile key, so the first-run creation of the
    // settings key fails.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &vendor, nullptr));
    RegCloseKey(vendor);
    MessageBoxWatcher boxes;
    LoadSettings();
    EXPECT_EQ(Texts{"Error creating registry key."}, boxes.Texts());
    // Enable stays at its default of 1 when the key cannot be created.
    EXPECT_EQ(1, Settings().enable);
}

} // namespace
} // namespace qv

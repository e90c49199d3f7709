// The options sheet driven as a user would, from a second thread: pages selected, boxes
// clicked, OK or Cancel pressed; then the registry, the shared record, the white list and
// the browser's notices are checked.
#include "dialogdriver.h"
#include "explorersettings.h"
#include "historyregion.h"
#include "importpatch.h"
#include "messagebox_watcher.h"
#include "optionssheet.h"
#include "options_resource.h"
#include "product.h"
#include "settingsstore.h"
#include "whiteliststub.h"

#include <exdisp.h>
#include "htmlfakes.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {
namespace {

using Microsoft::WRL::ComPtr;

// Returned when a DWORD is absent or of another type, so a missing value never compares equal to a
// stored 0 or 1.
constexpr DWORD kMissing = 0xDEADBEEF;
constexpr const wchar_t kSheetCaption[] = L"Quorvane Options";

// RRF_RT_REG_DWORD makes a value of any other type fail too, so a REG_SZ under this name also
// reads as kMissing.
DWORD StoredDword(const char* key, const char* name) {
    DWORD value = kMissing, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return kMissing;
    return value;
}

// Reads a REG_SZ of up to 1024 bytes; a value that is absent, of another type or longer than that
// gives "<missing>".
std::string StoredString(const char* key, const char* name) {
    char text[1024] = {};
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return "<missing>";
    return text;
}

// The stored size counts the terminator, as REG_SZ data should include it.
void StoreString(const char* key, const char* name, const std::string& text) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>(text.size() + 1));
}

void StoreDword(const char* key, const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

// The product-key values that ClearRegistry deletes before and after each test.
const char* const kSettingNames[] = {"Enable",
                                     "AddToContextMenu",
                                     "EnableWhiteList",
                                     "EnableHistory",
                                     "Hotkey",
                                     "ShowStatusMsg",
                                     "Beep",
                                     "PlayDefaultSound",
                                     "PlaySoundFile",
                                     "SoundFile",
                                     "BlockFlash",
                                     "BlockResize",
                                     "BlockImages",
                                     "BlockUncachedImages",
                                     "BlockAnimHotkey"};

// --- Recorded calls of the notification

struct SoundCall {
    std::string name;
    DWORD flags;
};
// Guards both recordings, because the sheet runs on the test thread while the driver thread clicks
// and the test reads the results afterwards.
std::mutex g_callsLock;
std::vector<std::pair<DWORD, DWORD>> g_beeps;
std::vector<SoundCall> g_sounds;

// Replaces Beep: records the frequency and duration and reports success without making a sound.
BOOL WINAPI RecordBeep(DWORD frequency, DWORD duration) {
    std::lock_guard<std::mutex> hold(g_callsLock);
    g_beeps.emplace_back(frequency, duration);
    return TRUE;
}

// Replaces PlaySoundA: records the name (empty for null) and the flags, ignores the module and
// reports success.
BOOL WINAPI RecordPlaySound(LPCSTR name, HMODULE, DWORD flags) {
    std::lock_guard<std::mutex> hold(g_callsLock);
    g_sounds.push_back({name ? name : "", flags});
    return TRUE;
}

// --- Stand-ins of the browser

// The status bar of the page: keeps the default status text.
class FakeWindow : public FakeIHTMLWindow2Base {
public:
    // The page's own default status, which the sheet is expected to put back when it closes.
    std::wstring status = L"Page status";
    // Every value written through put_defaultStatus, in order, so a test sees the block message go
    // out and the original come back.
    std::vector<std::wstring> statusWrites;

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLWindow2) {
            *out = static_cast<IHTMLWindow2*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count only goes up and down and nothing is deleted, since the object lives in the
    // fixture; TearDown checks it is back at 1 to catch references that were leaked or released
    // twice.
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs; }
    IFACEMETHODIMP put_defaultStatus(BSTR text) override {
        status = text ? text : L"";
        statusWrites.push_back(status);
        return S_OK;
    }
    IFACEMETHODIMP get_defaultStatus(BSTR* text) override {
        *text = SysAllocString(status.c_str());
        return S_OK;
    }
    ULONG refs = 1;
};

class FakeBrowser : public FakeIWebBrowser2Base {
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2) {
            *out = static_cast<IWebBrowser2*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs; }
    IFACEMETHODIMP Refresh() override {
        ++refreshes;
        return S_OK;
    }
    // Records "URL TARGET"; fails as a browser that cannot open the window does when told.
    IFACEMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                            VARIANT* headers) override {
        std::wstring call = url ? url : L"(null)";
        call += L" ";
        // Only a BSTR target is recorded as given; any other or missing target records "(none)".
        call += target && V_VT(target) == VT_BSTR && V_BSTR(target) ? V_BSTR(target) : L"(none)";
        navigations.push_back(call);
        // The call is recorded before failing, so a test sees every attempt, including failed
        // ones.
        return failNavigate ? E_FAIL : S_OK;
    }
    ULONG refs = 1;
    int refreshes = 0;
    std::vector<std::wstring> navigations;
    bool failNavigate = false;
};

// The shared blocked-popup history of this process, holding `text`.
void UseHistory(const char* text) {
    // The function-local static opens the buffer once per process; later calls reuse it and only
    // refill it.
    static const bool opened = OpenHistoryBuffer("QvOptionsSheetTestHistory");
    ASSERT_TRUE(opened);
    // Zeroing the whole buffer first ends the new text at its own length and clears the previous
    // test's history.
    std::memset(HistoryBuffer(), 0, kHistoryBufferSize);
    std::memcpy(HistoryBuffer(), text, std::strlen(text));
}

// The white list object, in this process, reached by binding its list file.
class FakeList : public WhiteListStub {
public:
    std::vector<std::wstring> entries;
    std::vector<std::wstring> calls; // "DeleteAll", "Add x"
    // -1 matches no index, so by default no read fails.
    int failReadAt = -1;             // GetNext call that fails
    int failAddAt = -1;              // Add call that fails
    int adds = 0;

    IFACEMETHODIMP Add(BSTR domain) override {
        // adds counts every call, failed ones included, so failAddAt = 1 fails the second Add
        // after recording only the first.
        if (adds++ == failAddAt)
            return Fail(L"The list file is read-only.");
        calls.push_back(std::wstring(L"Add ") + domain);
        return S_OK;
    }
    IFACEMETHODIMP DeleteAll() override {
        calls.push_back(L"DeleteAll");
        return S_OK;
    }
    // Restarts the cursor, so reading again after a failure starts from the first entry.
    IFACEMETHODIMP GetFirst(BSTR* domain) override {
        next_ = 0;
        return GetNext(domain);
    }
    IFACEMETHODIMP GetNext(BSTR* domain) override {
        if (static_cast<int>(next_) == failReadAt)
            return Fail(L"The list file is damaged.");
        // S_FALSE marks the end of the list, not a failure.
        if (next_ >= entries.size())
            return S_FALSE;
        *domain = SysAllocString(entries[next_++].c_str());
        return S_OK;
    }

private:
    // Leaves a COM error object with this source and description on the thread and returns
    // E_ACCESSDENIED, which the sheet's message shows as 0x80070005.
    HRESULT Fail(const wchar_t* description) {
        ComPtr<ICreateErrorInfo> create;
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(CreateErrorInfo(&create))) {
            create->SetSource(const_cast<LPOLESTR>(L"Tolbrane.WhiteList.1"));
            create->SetDescription(const_cast<LPOLESTR>(description));
            if (SUCCEEDED(create.As(&info)))
                SetErrorInfo(0, info.Get());
        }
        return E_ACCESSDENIED;
    }
    std::size_t next_ = 0;
};

// The browser's hidden window, recording what it is sent.
std::vector<UINT> g_hiddenMessages;
LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only messages from WM_USER up are kept, so the window's creation and system traffic do not
    // appear.
    if (message >= WM_USER)
        g_hiddenMessages.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class OptionsSheetTest : public testing::Test {
protected:
    void SetUp() override {
        // The imports are patched once per process, and the static result lets later SetUps only
        // check that it worked.
        static bool patched = [] {
            HMODULE self = GetModuleHandleA(nullptr);
            // Points this executable's imports of kernel32 Beep and winmm PlaySoundA at the
            // recorders.
            return PatchImport(self, "kernel32.dll", "Beep", reinterpret_cast<void*>(RecordBeep)) &&
                   PatchImport(self, "winmm.dll", "PlaySoundA",
                               reinterpret_cast<void*>(RecordPlaySound));
        }();
        ASSERT_TRUE(patched);
        {
            std::lock_guard<std::mutex> hold(g_callsLock);
            g_beeps.clear();
            g_sounds.clear();
        }
        g_hiddenMessages.clear();
        ClearRegistry();
        // Each test starts from the first-run defaults with loaded set, as if a process had
        // already read the registry.
        Settings() = kInitialSettings;
        Settings().loaded = 1;
        // Named mutexes with the sheet's own names; tests hold one from another thread to act as a
        // second process.
        dataMutex_ = CreateMutexA(nullptr, FALSE, kDataMutexName);
        optionsMutex_ = CreateMutexA(nullptr, FALSE, kOptionsMutexName);
        // RegisterList has to run before whiteListPath is taken below, because it is what sets
        // listPath_.
        RegisterList();
        host_.dataMutex = dataMutex_;
        host_.optionsMutex = optionsMutex_;
        host_.whiteListPath = listPath_.c_str();
        host_.browser = &browser_;
        host_.topWindow = &window_;
    }
    void TearDown() override {
        // Revoking the registration drops the running object table's reference, so list_ can be
        // back at 1 when it is checked below.
        if (rot_ && cookie_)
            rot_->Revoke(cookie_);
        DeleteFileW(listPath_.c_str());
        CloseHandle(dataMutex_);
        CloseHandle(optionsMutex_);
        if (hidden_)
            DestroyWindow(hidden_);
        ClearRegistry();
        // Each fake starts at 1 and is never deleted, so a count back at 1 means the sheet
        // released every reference it took.
        EXPECT_EQ(list_.refs, 1u);
        EXPECT_EQ(browser_.refs, 1u);
        EXPECT_EQ(window_.refs, 1u);
    }

    // Deletes the product's values and the whole Explorer key, then creates both keys again,
    // empty.
    static void ClearRegistry() {
        for (const char* name : kSettingNames)
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kProductKey, name);
        RegDeleteTreeA(HKEY_CURRENT_USER, kExplorerMainKey);
        RegCreateKeyExA(HKEY_CURRENT_USER, kExplorerMainKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &explorerKey(), nullptr);
        RegCloseKey(explorerKey());
        RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &explorerKey(), nullptr);
        RegCloseKey(explorerKey());
    }
    // A single HKEY slot is shared by both creates in ClearRegistry, and each handle is closed
    // right after it is made.
    static HKEY& explorerKey() {
        static HKEY key;
        return key;
    }

    // Creates an empty list file in the temp folder and registers list_ in the running object
    // table under the file's moniker, so binding listPath_ finds list_ in this process.
    void RegisterList() {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        listPath_ = std::wstring(folder) + L"options-sheet-list.qtx";
        HANDLE file =
            CreateFileW(listPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        ComPtr<IMoniker> moniker;
        ASSERT_HRESULT_SUCCEEDED(CreateFileMoniker(listPath_.c_str(), &moniker));
        ASSERT_HRESULT_SUCCEEDED(GetRunningObjectTable(0, &rot_));
        ASSERT_HRESULT_SUCCEEDED(rot_->Register(0, &list_, moniker.Get(), &cookie_));
    }

    // A window of the browser's hidden class for the sheet to find; its WM_USER-range notices land
    // in g_hiddenMessages.
    void MakeHiddenWindow() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HiddenWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kExplorerHiddenClass;
        // A second registration in the same process fails and leaves the first class, with the
        // same procedure, in place.
        RegisterClassA(&windowClass);
        hidden_ = CreateWindowA(kExplorerHiddenClass, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(hidden_, nullptr);
    }

    // Opens the sheet at `startPage` on this thread while `steps` work it from another; the
    // steps close it (OK or Cancel), else it is cancelled after them.
    void Run(int startPage, std::function<void(HWND)> steps) {
        // The driver runs on another thread because ShowOptions runs the sheet here and returns
        // only after it has closed.
        std::thread driver([&] {
            HWND sheet = WaitForDialog(kSheetCaption);
            if (!sheet) {
                ADD_FAILURE() << "no options sheet";
                return;
            }
            steps(sheet);
            // Cancel is posted up to 50 times, 100 ms apart, if the steps left the sheet open; a
            // closed sheet ends the loop at once.
            for (int i = 0; i < 50 && IsWindow(sheet); ++i) {
                PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                Sleep(100);
            }
        });
        ShowOptions(host_, startPage);
        driver.join();
    }

    static HWND Page(HWND sheet) {
        return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    static HWND SelectPage(HWND sheet, int index) {
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
        return Page(sheet);
    }
    // Posted rather than sent, so the driver does not block while OK stores the settings or shows
    // a message box; WaitForClose then waits for the sheet to go away.
    static void Press(HWND sheet, int button) {
        PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
        WaitForClose(sheet);
    }

    HANDLE dataMutex_ = nullptr;
    HANDLE optionsMutex_ = nullptr;
    FakeList list_;
    FakeBrowser browser_;
    FakeWindow window_;
    std::wstring listPath_;
    ComPtr<IRunningObjectTable> rot_;
    DWORD cookie_ = 0;
    HWND hidden_ = nullptr;
    OptionsHost host_;
};

TEST_F(OptionsSheetTest, ShowsTheSettingsAndStoresEveryPageOnOk) {
    // 5 checks that any non-zero value shows as checked, not only 1.
    Settings().beep = 5; // any non-zero value is on
    Settings().blockAnimHotkey = 0x0651;
    Run(0, [&](HWND sheet) {
        HWND page = Page(sheet);
        EXPECT_TRUE(IsChecked(page, IDC_ENABLE));
        EXPECT_TRUE(IsChecked(page, IDC_ENABLE_WHITE_LIST));
        EXPECT_TRUE(IsChecked(page, IDC_BEEP));
        EXPECT_TRUE(IsChecked(page, IDC_PLAY_DEFAULT_SOUND));
        EXPECT_FALSE(IsChecked(page, IDC_PLAY_SOUND_FILE));
        EXPECT_EQ(Text(page, IDC_HOTKEY_LIST), "CTRL");
        // Without an owner window the sheet is centred in the work area.
        RECT work = {}, rect = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(sheet, &rect);
        EXPECT_NEAR(rect.left - work.left, work.right - rect.right, 1);
        EXPECT_NEAR(rect.top - work.top, work.bottom - rect.bottom, 1);
        // No Apply button.
        HWND apply = GetDlgItem(sheet, 0x3021);
        EXPECT_TRUE(!apply || !IsWindowVisible(apply));
        Click(page, IDC_ENABLE);
        Click(page, IDC_BEEP);
        SelectListEntry(page, IDC_HOTKEY_LIST, 1);

        page = SelectPage(sheet, 1);
        EXPECT_TRUE(IsChecked(page, IDC_BLOCK_RESIZE));
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_ANIMATION_HOTKEY, HKM_GETHOTKEY, 0, 0), 0x0651);
        Click(page, IDC_BLOCK_RESIZE);
        Click(page, IDC_BLOCK_FLASH);
        SendDlgItemMessageW(page, IDC_ANIMATION_HOTKEY, HKM_SETHOTKEY, 0x0976, 0);

        page = SelectPage(sheet, 2);
        Click(page, IDC_BLOCK_VIDEOS);
        Press(sheet, PSBTN_OK);
    });
    // Each clicked box flips its starting value: enable 1 to 0, beep 5 to 0, blockResize 1 to 0
    // and blockFlash 0 to 1; list item 1 is SHIFT, 16.
    const SharedSettings& s = Settings();
    EXPECT_EQ(s.enable, 0);
    EXPECT_EQ(s.beep, 0);
    EXPECT_EQ(s.hotkey, 16);
    EXPECT_EQ(s.blockResize, 0);
    EXPECT_EQ(s.blockFlash, 1);
    EXPECT_EQ(s.blockAnimHotkey, 0x0976);
    EXPECT_EQ(StoredDword(kProductKey, "Beep"), 0u);
    EXPECT_EQ(StoredDword(kProductKey, "Hotkey"), 16u);
    EXPECT_EQ(StoredDword(kProductKey, "BlockResize"), 0u);
    EXPECT_EQ(StoredDword(kProductKey, "BlockFlash"), 1u);
    EXPECT_EQ(StoredDword(kProductKey, "BlockAnimHotkey"), 0x0976u);
    EXPECT_EQ(StoredDword(kProductKey, "EnableWhiteList"), 1u);
    // Enable is switched in the shared record only.
    EXPECT_EQ(StoredDword(kProductKey, "Enable"), kMissing);
    // Checking "block videos" stores "no" for showing them; the untouched animations box starts
    // unchecked, so "yes" is written back.
    EXPECT_EQ(StoredString(kExplorerMainKey, "Display Inline Videos"), "no");
    EXPECT_EQ(StoredString(kExplorerMainKey, "Play_Animations"), "yes");
}

TEST_F(OptionsSheetTest, CancelStoresNothing) {
    // The list holds entries, so a Cancel that wrote the list back would show up in calls.
    list_.entries = {L"example.com/", L"news.example.org/daily"};
    Run(0, [&](HWND sheet) {
        HWND page = Page(sheet);
        Click(page, IDC_ENABLE);
        Click(page, IDC_PLAY_SOUND_FILE);
        page = SelectPage(sheet, 2);
        // Restore defaults and a click change the Explorer page, and Cancel has to drop those
        // changes too.
        Click(page, IDC_RESTORE_DEFAULTS);
        Click(page, IDC_BLOCK_IMAGES);
        Press(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(Settings().enable, 1);
    EXPECT_EQ(Settings().playSoundFile, 0);
    for (const char* name : kSettingNames)
        EXPECT_EQ(StoredDword(kProductKey, name), kMissing) << name;
    EXPECT_EQ(StoredString(kExplorerMainKey, "Display Inline Images"), "<missing>");
    EXPECT_TRUE(list_.calls.empty());
}

TEST_F(OptionsSheetTest, WhiteListIsStoredBackInOrderOnOk) {
    list_.entries = {L"b.example.com/", L"a.example.com/x"};
    Run(0, [&](HWND sheet) { Press(sheet, PSBTN_OK); });
    // DeleteAll comes first, then each entry in the order the page showed them, so the file ends
    // up as it was displayed.
    EXPECT_EQ(list_.calls, (std::vector<std::wstring>{L"DeleteAll", L"Add b.example.com/",
                                                      L"Add a.example.com/x"}));
}

TEST_F(OptionsSheetTest, AWhiteListReadInPartIsLeftAsItIsOnOk) {
    list_.entries = {L"one.example/", L"two.example/", L"three.example/"};
    // Reading fails on index 2, so only the first two entries ever reach the page.
    list_.failReadAt = 2; // the third entry cannot be read
    MessageBoxWatcher watcher;
    Run(0, [&](HWND sheet) { Press(sheet, PSBTN_OK); });
    // Storing the two entries read would delete the third.
    EXPECT_TRUE(list_.calls.empty());
    std::vector<std::string> texts = watcher.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The message starts with the error source, "Error:" and the HRESULT in hex, then the
    // description, each ending in CR LF.
    EXPECT_EQ(texts[0].rfind("Tolbrane.WhiteList.1 Error: 0x80070005\r\n"
                             "The list file is damaged.\r\n",
                             0),
              0u)
        << texts[0];
}

TEST_F(OptionsSheetTest, AFailingStoreStopsAtTheFailureWithTheComErrorMessage) {
    list_.entries = {L"one.example/", L"two.example/", L"three.example/"};
    list_.failAddAt = 1; // the second entry cannot be stored
    MessageBoxWatcher watcher;
    Run(0, [&](HWND sheet) { Press(sheet, PSBTN_OK); });
    // Storing stops at the failed Add: the third entry is never tried and only one message box
    // appears.
    EXPECT_EQ(list_.calls, (std::vector<std::wstring>{L"DeleteAll", L"Add one.example/"}));
    std::vector<std::string> texts = watcher.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("The list file is read-only."), std::string::npos) << texts[0];
}

TEST_F(OptionsSheetTest, HotkeyListShowsTheStoredKey) {
    struct Case {
        std::int32_t stored;
        const char* shown;
        DWORD savedOnOk;
    } cases[] = {{17, "CTRL", 17},
                 {16, "SHIFT", 16},
                 {-1, "(Disabled)", 0xFFFFFFFF},
                 // A key the list cannot show is kept as what it shows.
                 {5, "(Disabled)", 0xFFFFFFFF}};
    for (const Case& c : cases) {
        // The shared record persists across Run calls, so each round sets its own stored key
        // first.
        Settings().hotkey = c.stored;
        Run(0, [&](HWND sheet) {
            EXPECT_EQ(Text(Page(sheet), IDC_HOTKEY_LIST), c.shown);
            Press(sheet, PSBTN_OK);
        });
        // -1 is stored as a DWORD, so it reads back as 0xFFFFFFFF.
        EXPECT_EQ(StoredDword(kProductKey, "Hotkey"), c.savedOnOk) << c.stored;
    }
    Settings().hotkey = 17;
    Run(0, [&](HWND sheet) {
        HWND page = Page(sheet);
        // Item 2 is (Disabled), which sets the record's hotkey to -1.
        SelectListEntry(page, IDC_HOTKEY_LIST, 2);
        Press(sheet, PSBTN_OK);
    });
    EXPECT_EQ(Settings().hotkey, -1);
}

TEST_F(OptionsSheetTest, SoundBoxesAreNeverBothOn) {
    Run(0, [&](HWND sheet) {
        HWND page = Page(sheet);
        // Checking one sound box clears the other; unchecking the one that is on leaves both off.
        Click(page, IDC_PLAY_SOUND_FILE);
        EXPECT_TRUE(IsChecked(page, IDC_PLAY_SOUND_FILE));
        EXPECT_FALSE(IsChecked(page, IDC_PLAY_DEFAULT_SOUND));
        Click(page, IDC_PLAY_DEFAULT_SOUND);
        EXPECT_FALSE(IsChecked(page, IDC_PLAY_SOUND_FILE));
        EXPECT_TRUE(IsChecked(page, IDC_PLAY_DEFAULT_SOUND));
        Click(page, IDC_PLAY_DEFAULT_SOUND);
        EXPECT_FALSE(IsChecked(page, IDC_PLAY_SOUND_FILE));
        EXPECT_FALSE(IsChecked(page, IDC_PLAY_DEFAULT_SOUND));
        Press(sheet, PSBTN_OK);
    });
    EXPECT_EQ(StoredDword(kProductKey, "PlaySoundFile"), 0u);
    EXPECT_EQ(StoredDword(kProductKey, "PlayDefaultSound"), 0u);
}

TEST_F(OptionsSheetTest, TestAnnouncesABlockAndTheStatusTextReturnsAtClose) {
    Run(0, [&](HWND sheet) {
        HWND page = Page(sheet);
        Click(page, IDC_BEEP);
        Click(page, IDC_TEST); // beep, built-in sound, status text
        Click(page, IDC_PLAY_SOUND_FILE);
        Click(page, IDC_TEST); // a sound file chosen but empty: the built-in sound
        Click(page, IDC_SHOW_STATUS_MSG);
        Click(page, IDC_BEEP);
        Click(page, IDC_PLAY_SOUND_FILE);
        Click(page, IDC_TEST); // nothing at all
        Press(sheet, PSBTN_CANCEL);
    });
    std::lock_guard<std::mutex> hold(g_callsLock);
    // Two beeps of 250 Hz for 100 ms, one from each of the first two Tests; the third Test runs
    // with beep, sound and status text all off.
    EXPECT_EQ(g_beeps, (std::vector<std::pair<DWORD, DWORD>>{{250, 100}, {250, 100}}));
    ASSERT_EQ(g_sounds.size(), 2u);
    for (const SoundCall& call : g_sounds) {
        // The built-in sound is the "PubSound" resource played asynchronously; it is also played
        // when the file box is on but no file was chosen.
        EXPECT_EQ(call.name, "PubSound");
        EXPECT_EQ(call.flags, static_cast<DWORD>(SND_RESOURCE | SND_ASYNC));
    }
    EXPECT_EQ(
        window_.statusWrites,
        (std::vector<std::wstring>{L"Quorvane has detected and blocked popup windows on this page!",
                                   L"Quorvane has detected and blocked popup windows on this page!",
                                   L"Page status"}));
}

TEST_F(OptionsSheetTest, SoundFileComesFromTheOpenDialogAndIsPlayedByTest) {
    Run(0, [&](HWND sheet) {
        HWND page = Page(sheet);
        // Posted, because the Open dialog is modal and a sent click would block the driver until
        // the dialog closed.
        PostClick(page, IDC_SOUND_FILE);
        HWND open = WaitForDialog(L"Open");
        ASSERT_NE(open, nullptr);
        // The file name box of the Explorer-style dialog.
        HWND name = GetDlgItem(open, cmb13);
        // Older-style Open dialogs keep the file name in edt1 instead.
        if (!name)
            name = GetDlgItem(open, edt1);
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("C:\\windows\\ding.wav"));
        PostMessageW(open, WM_COMMAND, IDOK, 0);
        WaitForClose(open);
        Click(page, IDC_PLAY_SOUND_FILE);
        Click(page, IDC_TEST);
        Press(sheet, PSBTN_OK);
    });
    EXPECT_EQ(StoredString(kProductKey, "SoundFile"), "C:\\windows\\ding.wav");
    std::lock_guard<std::mutex> hold(g_callsLock);
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_EQ(g_sounds[0].name, "C:\\windows\\ding.wav");
    // A chosen file is played by name and asynchronously, instead of the built-in resource.
    EXPECT_EQ(g_sounds[0].flags, static_cast<DWORD>(SND_FILENAME | SND_ASYNC));
}

TEST_F(OptionsSheetTest, AnOverlongSharedSoundFileIsCutNotOverrun) {
    // The record is shared memory: a name without its terminator.
    std::memset(Settings().soundFile, 'a', sizeof Settings().soundFile);
    Run(0, [&](HWND sheet) { Press(sheet, PSBTN_OK); });
    // The copy stops at kSoundFileSize - 1 bytes and adds a terminator, so 259 'a's reach the
    // registry.
    EXPECT_EQ(StoredString(kProductKey, "SoundFile"), std::string(kSoundFileSize - 1, 'a'));
}

TEST_F(OptionsSheetTest, ExplorerPageReadsAndNormalisesTheBrowserSettings) {
    StoreString(kExplorerMainKey, "Display Inline Videos", "YES");   // unchecked
    StoreString(kExplorerMainKey, "Play_Background_Sounds", "No");   // checked
    StoreString(kExplorerMainKey, "Display Inline Images", "abcd");  // too long: initial
    StoreDword(kExplorerMainKey, "Expand Alt Text", 1);              // wrong type: initial
    StoreString(kExplorerMainKey, "Play_Animations", "no");          // checked
    StoreString(kExplorerMainKey, "Disable Script Debugger", "yes"); // checked
    StoreDword(kExplorerMainKey, "Show image placeholders", 7);      // checked
    // The hidden window exists so that any notice the sheet sent would be recorded.
    MakeHiddenWindow();
    Run(2, [&](HWND sheet) {
        HWND page = Page(sheet);
        EXPECT_FALSE(IsChecked(page, IDC_BLOCK_VIDEOS));
        EXPECT_TRUE(IsChecked(page, IDC_BLOCK_BACKGROUND_SOUNDS));
        EXPECT_FALSE(IsChecked(page, IDC_BLOCK_IMAGES));
        EXPECT_FALSE(IsChecked(page, IDC_EXPAND_ALT_TEXT));
        EXPECT_TRUE(IsChecked(page, IDC_BLOCK_ANIMATIONS));
        EXPECT_TRUE(IsChecked(page, IDC_DISABLE_SCRIPT_DEBUGGER));
        EXPECT_TRUE(IsChecked(page, IDC_SHOW_PLACEHOLDERS));
        Press(sheet, PSBTN_OK);
    });
    // Written back normalised; nothing changed, so the browser is not told.
    EXPECT_EQ(StoredString(kExplorerMainKey, "Display Inline Videos"), "yes");
    EXPECT_EQ(StoredString(kExplorerMainKey, "Play_Background_Sounds"), "no");
    EXPECT_EQ(StoredString(kExplorerMainKey, "Display Inline Images"), "yes");
    EXPECT_EQ(StoredString(kExplorerMainKey, "Expand Alt Text"), "no");
    EXPECT_EQ(StoredString(kExplorerMainKey, "Play_Animations"), "no");
    EXPECT_EQ(StoredString(kExplorerMainKey, "Disable Script Debugger"), "yes");
    // The placeholders value goes back as the DWORD 1, not as a yes/no string, even though 7 was
    // stored.
    EXPECT_EQ(StoredDword(kExplorerMainKey, "Show image placeholders"), 1u);
    EXPECT_TRUE(g_hiddenMessages.empty());
    EXPECT_EQ(browser_.refreshes, 0);
}

TEST_F(OptionsSheetTest, AChangedExplorerSettingTellsTheBrowserAndReloads) {
    // "Disable Script Debugger" missing: its box shows checked, which counts as a change.
    MakeHiddenWindow();
    Run(2, [&](HWND sheet) {
        EXPECT_TRUE(IsChecked(Page(sheet), IDC_DISABLE_SCRIPT_DEBUGGER));
        Press(sheet, PSBTN_OK);
    });
    EXPECT_EQ(StoredString(kExplorerMainKey, "Disable Script Debugger"), "yes");
    EXPECT_EQ(g_hiddenMessages, std::vector<UINT>{0x0552});
    EXPECT_EQ(browser_.refreshes, 1);

    // Without the hidden window the page is not reloaded.
    DestroyWindow(hidden_);
    hidden_ = nullptr;
    Run(2, [&](HWND sheet) {
        Click(Page(sheet), IDC_BLOCK_VIDEOS);
        Press(sheet, PSBTN_OK);
    });
    EXPECT_EQ(StoredString(kExplorerMainKey, "Display Inline Videos"), "no");
    // Refreshes stay at 1: the change was stored, but with no hidden window present the page was
    // not reloaded.
    EXPECT_EQ(browser_.refreshes, 1);
}

TEST_F(OptionsSheetTest, OneSheetAtATimeAndAnAbandonedLockIsTakenOver) {
    MessageBoxWatcher watcher;
    std::atomic<bool> release{false};
    // Acts as another process: it takes the options mutex and ends the thread while holding it,
    // which leaves the mutex abandoned.
    std::thread otherProcess([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kOptionsMutexName);
        WaitForSingleObject(mutex, INFINITE);
        while (!release)
            Sleep(10);
        // Ends without releasing it.
        CloseHandle(mutex);
    });
    // Gives the thread time to take the mutex before ShowOptions tries.
    Sleep(100);
    ShowOptions(host_, 0);
    // While the mutex is held, ShowOptions shows this box instead of a sheet and returns.
    EXPECT_EQ(watcher.Texts(), std::vector<std::string>{"The options dialog is already open."});
    release = true;
    otherProcess.join();

    bool opened = false;
    // The owner has now ended; the abandoned mutex is expected to be taken over so the sheet still
    // opens.
    Run(0, [&](HWND sheet) {
        opened = true;
        Press(sheet, PSBTN_CANCEL);
    });
    EXPECT_TRUE(opened);
    // And the sheet left the mutex free.
    EXPECT_EQ(WaitForSingleObject(optionsMutex_, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Balances the test's own wait, so the next test starts with the mutex free.
    ReleaseMutex(optionsMutex_);
}

TEST_F(OptionsSheetTest, BusyDataMutexShowsBusyAndFreesTheSheetLock) {
    MessageBoxWatcher watcher;
    std::atomic<bool> release{false};
    std::thread saver([&] {
        // Holds the data mutex as a save in another process would, then releases it normally.
        HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kDataMutexName);
        WaitForSingleObject(mutex, INFINITE);
        while (!release)
            Sleep(10);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    Sleep(100);
    ShowOptions(host_, 0);
    // Released only after ShowOptions has returned, so the data mutex was busy for the whole
    // attempt.
    release = true;
    saver.join();
    EXPECT_EQ(watcher.Texts(),
              std::vector<std::string>{"Popup Blocker is busy.  Please try again."});
    EXPECT_EQ(WaitForSingleObject(optionsMutex_, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(optionsMutex_);
}

TEST_F(OptionsSheetTest, StartPageIsShownFirstAndCentresTheSheetOverItsOwner) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 80, 500, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // The sheet is expected to take this active window as its owner, which GW_OWNER checks below.
    SetActiveWindow(owner);
    RECT over = {}, rect = {};
    GetWindowRect(owner, &over);
    int shownTab = -1;
    Run(5, [&](HWND sheet) {
        // Reads the tab control's selection, which shows which page opened first without changing
        // it.
        shownTab = static_cast<int>(
            SendMessageW(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)),
                         TCM_GETCURSEL, 0, 0));
        GetWindowRect(sheet, &rect);
        EXPECT_EQ(GetWindow(sheet, GW_OWNER), owner);
        Press(sheet, PSBTN_CANCEL);
    });
    DestroyWindow(owner);
    EXPECT_EQ(shownTab, 5);
    // The horizontal centres match to within one pixel of rounding.
    EXPECT_NEAR((rect.left + rect.right) / 2, (over.left + over.right) / 2, 1);
    // Centred vertically too, unless that would leave the work area.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    long centredTop = (over.top + over.bottom) / 2 - (rect.bottom - rect.top) / 2;
    // The vertical centre is clamped only when it would put the top above the work area.
    EXPECT_NEAR(rect.top, centredTop < work.top ? work.top : centredTop, 1);
}

TEST_F(OptionsSheetTest, AboutPageOfALibraryWithoutVersionShowsZeros) {
    // The test executable has no version resource.
    char version[64] = {};
    Run(5, [&](HWND sheet) {
        HWND page = SelectPage(sheet, 5);
        // Control 202 holds the version text, read before Cancel destroys the page.
        GetDlgItemTextA(page, 202, version, sizeof version);
        Press(sheet, PSBTN_CANCEL);
    });
    // With no version resource, each of the four parts reads 0.
    EXPECT_STREQ(version, "Version 0.0.0.0");
}

TEST_F(OptionsSheetTest, PicturesOfTheThreePages) {
    Settings().blockAnimHotkey = 0x0651; // Ctrl+Alt+Q
    const wchar_t* const names[] = {L"options-general.png", L"options-advanced.png",
                                    L"options-explorer.png"};
    Run(0, [&](HWND sheet) {
        for (int i = 0; i < 3; ++i) {
            SelectPage(sheet, i);
            // The pause lets the newly selected page finish painting before the forced redraw and
            // the capture.
            Sleep(200);
            RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            // Joining L"" with the macro's string literal makes the folder name a wide string.
            CreateDirectoryW(L"" QV_SCREENSHOT_DIR, nullptr);
            std::wstring path = std::wstring(L"" QV_SCREENSHOT_DIR) + L"/" + names[i];
            EXPECT_TRUE(SaveWindowPicture(sheet, path.c_str()));
        }
        Press(sheet, PSBTN_CANCEL);
    });
}

TEST_F(OptionsSheetTest, BrowseOpensTheSiteUnblockedAndKeepsBlockingWhenNoWindowComes) {
    // Two sites with the newest last; HistorySites lists them newest first, so list item 1 is
    // one.example/a.html, cut to one.example.
    UseHistory("http://one.example/a.html\nhttp://two.example/dir/b.html\n");
    long armed = 1;
    // Browse clears this flag only when Navigate succeeds; after a failed one it stays at 1.
    host_.popupBlockArmed = &armed;
    long armedAfterFailure = -1;
    std::string shown;
    Run(4, [&](HWND sheet) {
        HWND page = Page(sheet);
        HWND list = GetDlgItem(page, IDC_HISTORY_SITES);
        shown =
            Text(page, IDC_HISTORY_SESSION_COUNT) + " " + Text(page, IDC_HISTORY_LIFETIME_TOTAL);
        SendMessageW(list, LB_SETCURSEL, 1, 0); // the older of the two
        browser_.failNavigate = true;
        Click(page, IDC_HISTORY_BROWSE);
        armedAfterFailure = armed;
        browser_.failNavigate = false;
        Click(page, IDC_HISTORY_BROWSE);
        Press(sheet, PSBTN_CANCEL);
    });
    // The history buffer lasts for the whole process, so it is emptied for the tests that follow.
    std::memset(HistoryBuffer(), 0, kHistoryBufferSize);
    // Both counters come from the fresh record, where they are 0.
    EXPECT_EQ(shown, "0 0");
    // Both attempts, the failed one and the successful one, ask for the site in a new window
    // through the _BLANK target.
    EXPECT_EQ(browser_.navigations,
              (std::vector<std::wstring>{L"one.example _BLANK", L"one.example _BLANK"}));
    // A failed Navigate opens no window: the next popup a page opens is judged as usual.
    EXPECT_EQ(armedAfterFailure, 1);
    EXPECT_EQ(armed, 0);
}

TEST_F(OptionsSheetTest, PicturesOfTheWhiteListAndHistoryPages) {
    UseHistory("http://popups.example.com/games/index.html\n"
               "http://www.example.net/\n"
               "http://popups.example.com/games/score.html\n");
    // Set so the history page's counters show non-zero numbers in its picture.
    Settings().blockedSession = 3;
    Settings().blockedTotal = 42;
    list_.entries = {L"news.example.org/daily", L"www.example.com/"};
    const wchar_t* const names[] = {L"options-whitelist.png", L"options-history.png"};
    Run(3, [&](HWND sheet) {
        for (int i = 0; i < 2; ++i) {
            SelectPage(sheet, 3 + i);
            Sleep(200);
            RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            CreateDirectoryW(L"" QV_SCREENSHOT_DIR, nullptr);
            std::wstring path = std::wstring(L"" QV_SCREENSHOT_DIR) + L"/" + names[i];
            EXPECT_TRUE(SaveWindowPicture(sheet, path.c_str()));
        }
        Press(sheet, PSBTN_CANCEL);
    });
    std::memset(HistoryBuffer(), 0, kHistoryBufferSize);
}

} // namespace
} // namespace qv::test

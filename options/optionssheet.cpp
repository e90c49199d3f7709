/*
 * Runs the options sheet from request to save. ShowOptions takes the options mutex so that one
 * sheet is open at a time. It then holds the data mutex while it copies the shared record, the
 * browser settings and the white list into a heap OptionsSheetState, and frees it before the modal
 * sheet runs. After OK the values go back through SaveSettings, which takes the data mutex again
 * and, under it, also writes the browser settings and the white list. The status text of the top
 * window is saved before the sheet and put back after it.
 */
#include "optionssheet.h"

#include "explorersettings.h"
#include "handles.h"
#include "message.h"
#include "options_resource.h"
#include "resourcemodule.h"
#include "settingsstore.h"
#include "textbuf.h"
#include "textconv.h"
#include "whitelistclient.h"

#include <commctrl.h>
#include <oleauto.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace qv {
namespace {

using Microsoft::WRL::ComPtr;

// Set while this process shows the sheet: the options mutex is recursive for its owner, so a
// second request on the sheet's own thread (a page script, say) would pass it.
LONG g_sheetOpenHere = 0;

// SysFreeString accepts null, so an empty UniqueBstr needs no check.
struct BstrDeleter {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrDeleter>;

// Owns the options mutex from the moment it was obtained until the sheet is gone.
class OptionsMutexOwner {
public:
    // The compare-exchange turns g_sheetOpenHere from 0 to 1 for the first caller only. A second
    // caller in this process sees 1 and leaves mutex_ null, so acquired() is false. With a wait of
    // kOptionsMutexWaitMs (0), a sheet open in another process makes the wait time out, and the
    // flag is cleared again.
    explicit OptionsMutexOwner(HANDLE mutex) {
        if (!mutex || InterlockedCompareExchange(&g_sheetOpenHere, 1, 0) != 0)
            return;
        // A former owner that ended with its sheet open abandoned the mutex: nobody holds
        // the sheet any more, so the mutex is ours.
        DWORD wait = WaitForSingleObject(mutex, kOptionsMutexWaitMs);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
            mutex_ = mutex;
        else
            InterlockedExchange(&g_sheetOpenHere, 0);
    }
    ~OptionsMutexOwner() { Release(); }
    // Calling this a second time does nothing, because mutex_ is null by then. This lets
    // ShowOptions release early and still leave the destructor's call harmless.
    void Release() {
        if (!mutex_)
            return;
        ReleaseMutex(mutex_);
        mutex_ = nullptr;
        InterlockedExchange(&g_sheetOpenHere, 0);
    }
    OptionsMutexOwner(const OptionsMutexOwner&) = delete;
    OptionsMutexOwner& operator=(const OptionsMutexOwner&) = delete;
    bool acquired() const { return mutex_ != nullptr; }

private:
    HANDLE mutex_ = nullptr;
};

// Runs with the data mutex held. Check-box settings are reduced to 0 or 1 through CheckMember,
// while both hotkeys are copied as stored. The browser settings are read together with the mask of
// those already set, which is kept for WriteExplorerSettings after OK.
void FillPages(const OptionsHost& host, OptionsSheetState* state) {
    const SharedSettings& s = Settings();
    GeneralMembers& g = state->general.members;
    g.enable = CheckMember(s.enable);
    g.enableWhiteList = CheckMember(s.enableWhiteList);
    g.enableHistory = CheckMember(s.enableHistory);
    g.addToContextMenu = CheckMember(s.addToContextMenu);
    g.hotkey = s.hotkey;
    g.showStatusMsg = CheckMember(s.showStatusMsg);
    g.beep = CheckMember(s.beep);
    g.playDefaultSound = CheckMember(s.playDefaultSound);
    g.playSoundFile = CheckMember(s.playSoundFile);
    // Shared memory: copied bounded and terminated.
    CopyText(g.soundFile, sizeof g.soundFile, s.soundFile, kSoundFileSize);
    g.statusWindow = host.topWindow;

    AdvancedMembers& a = state->advanced.members;
    a.blockFlash = CheckMember(s.blockFlash);
    a.blockImages = CheckMember(s.blockImages);
    a.blockUncachedImages = CheckMember(s.blockUncachedImages);
    a.blockResize = CheckMember(s.blockResize);
    a.blockAnimHotkey = s.blockAnimHotkey;

    ReadExplorerSettings(&state->explorer.members, &state->explorerInitialMask);

    state->browser = host.browser;

    HistoryMembers& h = state->history.members;
    h.sessionCount = s.blockedSession;
    h.lifetimeTotal = s.blockedTotal;
    h.browser = host.browser;
    h.armedFlag = host.popupBlockArmed;
    // The History page gets a pointer into the state's own vector, so entries it appends are in
    // the list stored after OK.
    h.whiteListEntries = &state->whiteListEntries;
}

// Whether every entry was read; a failure shows the COM error message.
bool ReadWhiteList(IWhiteListClient* list, std::vector<std::wstring>* entries) {
    BSTR text = nullptr;
    // The loop continues only on S_OK. Any other success code, such as S_FALSE, ends it as the end
    // of the list, and a failure code ends it as an error.
    HRESULT hr = list->GetFirst(&text);
    try {
        while (hr == S_OK) {
            UniqueBstr entry(text);
            // Once the entry owns the string, text is cleared. The SysFreeString after the loop
            // then frees only what the last GetNext returned without S_OK.
            text = nullptr;
            if (entry)
                entries->emplace_back(entry.get(), SysStringLen(entry.get()));
            hr = list->GetNext(&text);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    SysFreeString(text);
    if (FAILED(hr)) {
        ShowComErrorMessage(hr);
        return false;
    }
    return true;
}

void StoreWhiteList(IWhiteListClient* list, const std::vector<std::wstring>& entries) {
    // The whole list is replaced: all entries are deleted first, then each entry is added in
    // order. The first failure stops further adds and is shown once.
    HRESULT hr = list->DeleteAll();
    for (std::size_t i = 0; SUCCEEDED(hr) && i < entries.size(); ++i) {
        UniqueBstr entry(
            SysAllocStringLen(entries[i].data(), static_cast<UINT>(entries[i].size())));
        hr = entry ? list->Add(entry.get()) : E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        ShowComErrorMessage(hr);
}

// Only the General and Advanced members go into the record; the browser settings and the white
// list are stored in SaveSettings' callback.
OptionValues ValuesOf(const OptionsSheetState& state) {
    const GeneralMembers& g = state.general.members;
    const AdvancedMembers& a = state.advanced.members;
    OptionValues v = {};
    v.enable = g.enable;
    v.addToContextMenu = g.addToContextMenu;
    v.enableWhiteList = g.enableWhiteList;
    v.hotkey = g.hotkey;
    v.enableHistory = g.enableHistory;
    v.showStatusMsg = g.showStatusMsg;
    v.beep = g.beep;
    CopyText(v.soundFile, sizeof v.soundFile, g.soundFile, sizeof g.soundFile);
    v.playDefaultSound = g.playDefaultSound;
    v.playSoundFile = g.playSoundFile;
    v.blockFlash = a.blockFlash;
    v.blockResize = a.blockResize;
    v.blockImages = a.blockImages;
    v.blockAnimHotkey = a.blockAnimHotkey;
    v.blockUncachedImages = a.blockUncachedImages;
    return v;
}

INT_PTR RunSheet(OptionsSheetState& state, int startPage) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&controls);
    PROPSHEETPAGEA pages[kOptionsPageCount] = {};
    for (int i = 0; i < kOptionsPageCount; ++i)
        pages[i] = state.pages[i]->Describe();
    char caption[128] = {};
    LoadMessageText(IDS_OPTIONS_CAPTION, caption, sizeof caption);

    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    // With no Apply button, changes are stored only after OK.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    // The active window becomes the sheet's owner, which CenterSheet later reads through GW_OWNER.
    header.hwndParent = GetActiveWindow();
    header.hInstance = ResourceModule();
    header.pszCaption = caption;
    header.nPages = kOptionsPageCount;
    header.nStartPage = static_cast<UINT>(startPage);
    header.ppsp = pages;
    return PropertySheetA(&header);
}

} // namespace

OptionsSheetState::OptionsSheetState(int startPage)
    : general(startPage), advanced(startPage), explorer(startPage),
      whiteList(startPage, &whiteListEntries), history(startPage), about(startPage),
      pages{&general, &advanced, &explorer, &whiteList, &history, &about} {}

void ShowComErrorMessage(HRESULT hr) {
    std::string source, description;
    ComPtr<IErrorInfo> info;
    // GetErrorInfo takes the error object the failing call left on this thread. Without one,
    // source and description stay empty, and only the code and the system text are shown.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetSource(&text)))
            BstrToAnsi(text, source);
        SysFreeString(text);
        text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)))
            BstrToAnsi(text, description);
        SysFreeString(text);
    }
    char system[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(hr), 0, system, sizeof system, nullptr);
    // The buffer is sized for both strings, the whole system buffer and 64 bytes for the fixed
    // text and the hex code, so snprintf cannot cut the text. The resize removes the unused zero
    // tail, or empties the string if snprintf fails.
    std::string message(source.size() + description.size() + sizeof system + 64, '\0');
    int length =
        std::snprintf(&message[0], message.size(), "%s Error: 0x%lx\r\n%s\r\n%s\r\n",
                      source.c_str(), static_cast<unsigned long>(hr), description.c_str(), system);
    message.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    char caption[128] = {};
    LoadMessageText(kCaptionStringId, caption, sizeof caption);
    MessageBoxA(nullptr, message.c_str(), caption, MB_ICONINFORMATION);
}

void ShowOptions(const OptionsHost& host, int startPage) {
    // An out-of-range page opens General; for example, 7 becomes 0.
    if (startPage < 0 || startPage >= kOptionsPageCount)
        startPage = 0;
    // sheetLock is declared before dataLock, so on every return the data mutex is released first
    // and the options mutex second.
    OptionsMutexOwner sheetLock(host.optionsMutex);
    if (!sheetLock.acquired()) {
        ShowMessage(IDS_OPTIONS_ALREADY_OPEN);
        return;
    }
    MutexLock dataLock(host.dataMutex, kOptionsOpenWaitMs);
    if (!dataLock.acquired()) {
        // Both locks are freed before the modal message box appears, so neither mutex stays held
        // while it is shown.
        sheetLock.Release();
        ShowMessage(IDS_OPTIONS_BUSY);
        return;
    }
    ComPtr<IWhiteListClient> list;
    // Without the list object, no sheet and no message appear; both locks are released on return.
    if (!host.whiteListPath ||
        FAILED(CoGetObject(host.whiteListPath, nullptr, kIidWhiteList,
                           reinterpret_cast<void**>(list.GetAddressOf()))) ||
        !list)
        return;

    BSTR savedStatus = nullptr;
    if (host.topWindow && FAILED(host.topWindow->get_defaultStatus(&savedStatus)))
        savedStatus = nullptr;
    UniqueBstr savedStatusOwner(savedStatus);

    std::unique_ptr<OptionsSheetState> state(new (std::nothrow) OptionsSheetState(startPage));
    if (!state)
        return;
    FillPages(host, state.get());
    state->whiteListComplete = ReadWhiteList(list.Get(), &state->whiteListEntries);
    // The data mutex is freed for the whole time the modal sheet is open, so other processes can
    // use the record meanwhile. SaveSettings takes it again to store the values.
    dataLock.Release();

    // Cancel or a failed sheet stores nothing.
    if (RunSheet(*state, startPage) == 1) {
        SaveSettings(host.dataMutex, ValuesOf(*state), [&] {
            WriteExplorerSettings(state->explorer.members, state->explorerInitialMask,
                                  state->browser.Get());
            if (state->whiteListComplete)
                StoreWhiteList(list.Get(), state->whiteListEntries);
        });
    }
    // The General page holds this window as statusWindow, so the text saved before the sheet is
    // put back afterwards, including a null BSTR.
    if (host.topWindow)
        host.topWindow->put_defaultStatus(savedStatusOwner.get());
}

} // namespace qv

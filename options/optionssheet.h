// The options sheet: the shared settings, the browser's own settings and the white list,
// edited on six pages and stored after OK. One sheet at a time among all browser processes.
#pragma once

#include "aboutpage.h"
#include "advancedpage.h"
#include "explorerpage.h"
#include "generalpage.h"
#include "historypage.h"
#include "optionspage.h"
#include "whitelistpage.h"

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

constexpr int kOptionsPageCount = 6;
constexpr DWORD kOptionsMutexWaitMs = 0;

// What the browser helper object lends the sheet while it is open.
struct OptionsHost {
    HANDLE dataMutex = nullptr;
    HANDLE optionsMutex = nullptr;
    const wchar_t* whiteListPath = nullptr;
    IWebBrowser2* browser = nullptr;
    IHTMLWindow2* topWindow = nullptr; // the status-bar text's window; may be null
    long* popupBlockArmed = nullptr;
};

// Everything the pages edit, from before the sheet opens until after it closed.
struct OptionsSheetState {
    explicit OptionsSheetState(int startPage);

    GeneralPage general;
    AdvancedPage advanced;
    ExplorerPage explorer;
    WhiteListPage whiteList;
    HistoryPage history;
    AboutPage about;

    std::uint32_t explorerInitialMask = 0;
    // The white list as read from the list object, in its order; stored back after OK, but
    // only when it was read in full: storing a part would delete the entries never read.
    // The White List page edits it; the History page appends to it.
    std::vector<std::wstring> whiteListEntries;
    bool whiteListComplete = false;
    Microsoft::WRL::ComPtr<IWebBrowser2> browser;

    OptionsPage* pages[kOptionsPageCount];
};

// Opens the options sheet at page `startPage` (0 General to 5 About) over the active window
// and, after OK, stores every page's values.
void ShowOptions(const OptionsHost& host, int startPage);

// Shows the COM error message for a call through the white list object that failed with `hr`
// (source, code, description and the system's text of the code).
void ShowComErrorMessage(HRESULT hr);

} // namespace qv

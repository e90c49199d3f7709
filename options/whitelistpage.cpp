#include "whitelistpage.h"

#include "controltext.h"
#include "message.h"
#include "options_resource.h"
#include "siteofurl.h"
#include "textbuf.h"
#include "textconv.h"

#include <urlhist.h>
#include <wrl/client.h>

#include <new>
#include <set>
#include <string>

namespace qv {
namespace {

using Microsoft::WRL::ComPtr;

constexpr char kAddressStart[] = "http://";

// The browser's history of visited addresses: an in-process object of the browser.
const CLSID kClsidUrlHistory = {
    0x3C374A40, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};
const IID kIidUrlHistoryStg2 = {
    0xAFA0DC11, 0xC313, 0x11D0, {0x83, 0x1A, 0x00, 0xC0, 0x4F, 0xD5, 0xAE, 0x38}};

// One entry of the URL history; frees the strings the enumerator allocated for it.
struct HistoryEntry {
    STATURL stat = {};
    HistoryEntry() { stat.cbSize = sizeof stat; }
    ~HistoryEntry() {
        CoTaskMemFree(stat.pwcsUrl);
        CoTaskMemFree(stat.pwcsTitle);
    }
    HistoryEntry(const HistoryEntry&) = delete;
    HistoryEntry& operator=(const HistoryEntry&) = delete;
};

// Whether a typed address names its scheme, in any letter case: "HTTP://host" is the host's
// address, not a host "HTTP" with a path. A host name that merely begins with "http"
// ("httpd.example") names none and gets "http://" like any other bare host name.
bool NamesWebScheme(const std::string& text) {
    return StartsWithNoCase(text.c_str(), "http:") || StartsWithNoCase(text.c_str(), "https:");
}

bool ComboHolds(HWND combo, const std::string& text) {
    return SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR;
}

// The index of the list item that equals `text` in any letter case, or LB_ERR.
LRESULT FindInList(HWND list, const std::string& text) {
    return SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(text.c_str()));
}

} // namespace

WhiteListPage::WhiteListPage(int startPage, std::vector<std::wstring>* entries)
    : OptionsPage(kIndex, startPage, IDD_WHITE_LIST_PAGE), entries_(entries) {}

void WhiteListPage::OnInitDialog() {
    SetDlgItemTextA(window(), IDC_WHITE_LIST_ADDRESS, kAddressStart);
}

void WhiteListPage::LoadControls() {
    HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
    try {
        // The list is rebuilt from the copy, which the History page may have added to.
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        std::string text;
        for (const std::wstring& entry : *entries_) {
            if (FAILED(WideToAnsi(entry.data(), entry.size(), text)))
                throw std::bad_alloc();
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0)
            SendMessageA(list, LB_SETCURSEL, 0, 0);
        FillSuggestions();
    } catch (const std::bad_alloc&) {
        // Out of memory: the page shows what it could.
    }
}

void WhiteListPage::StoreControls() {
    HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
    try {
        entries_->clear();
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            std::string text = ListBoxItemText(list, i);
            if (!text.empty())
                entries_->push_back(WidenForList(text));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the copy keeps the entries stored so far.
    }
}

void WhiteListPage::OnCommand(int id, int code) {
    try {
        if (id == IDC_WHITE_LIST_ADD && code == BN_CLICKED) {
            AddAddress();
        } else if (id == IDC_WHITE_LIST_REMOVE && code == BN_CLICKED) {
            RemoveSelected();
        } else if (id == IDC_WHITE_LIST_REMOVE_ALL && code == BN_CLICKED) {
            RemoveAll();
        } else if (id == IDC_WHITE_LIST_SITES && code == LBN_SELCHANGE) {
            HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
            LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (selected != LB_ERR)
                SetDlgItemTextA(window(), IDC_WHITE_LIST_ADDRESS,
                                ListBoxItemText(list, static_cast<int>(selected)).c_str());
        }
    } catch (const std::bad_alloc&) {
        // Out of memory ends the command.
    }
}

void WhiteListPage::AddAddress() {
    HWND combo = GetDlgItem(window(), IDC_WHITE_LIST_ADDRESS);
    HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
    std::string text = WindowTextOf(combo);
    // A suggestion is already a site: it is taken as it is.
    if (text.empty() || !ComboHolds(combo, text)) {
        if (!NamesWebScheme(text))
            text.insert(0, kAddressStart);
        std::string site;
        if (!SiteOfUrl(text, site)) {
            ShowMessage(IDS_INVALID_WEBSITE, window(), MB_ICONINFORMATION);
            SetWindowTextA(combo, kAddressStart);
            return;
        }
        text = site;
    }
    LRESULT at = FindInList(list, text);
    if (at == LB_ERR)
        at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0)
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void WhiteListPage::RemoveSelected() {
    HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    if (ShowMessage(IDS_CONFIRM_REMOVE_SITE, window(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void WhiteListPage::RemoveAll() {
    HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0)
        return;
    if (ShowMessage(IDS_CONFIRM_REMOVE_ALL_SITES, window(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

void WhiteListPage::FillSuggestions() {
    HWND combo = GetDlgItem(window(), IDC_WHITE_LIST_ADDRESS);
    HWND list = GetDlgItem(window(), IDC_WHITE_LIST_SITES);
    // Item by item: emptying the whole box would empty the address being typed as well.
    while (SendMessageA(combo, CB_DELETESTRING, 0, 0) > 0) {
    }

    ComPtr<IUrlHistoryStg2> history;
    ComPtr<IEnumSTATURL> urls;
    if (FAILED(CoCreateInstance(kClsidUrlHistory, nullptr, CLSCTX_INPROC_SERVER, kIidUrlHistoryStg2,
                                reinterpret_cast<void**>(history.GetAddressOf()))) ||
        !history || FAILED(history->EnumUrls(&urls)) || !urls)
        return;
    urls->Reset();
    // Suggestions are lower-cased, so a set finds the ones offered already without asking
    // the box once per history entry.
    std::set<std::string> offered;
    std::string url, suggestion;
    for (;;) {
        HistoryEntry entry;
        ULONG fetched = 0;
        if (urls->Next(1, &entry.stat, &fetched) != S_OK || fetched != 1)
            break;
        if (!entry.stat.pwcsUrl || FAILED(WideToAnsi(entry.stat.pwcsUrl, url)))
            continue;
        if (!SuggestionOfUrl(url, suggestion) || suggestion.empty() ||
            offered.count(suggestion) != 0 || FindInList(list, suggestion) != LB_ERR)
            continue;
        offered.insert(suggestion);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(suggestion.c_str()));
    }
}

} // namespace qv

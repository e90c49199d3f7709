#include "historypage.h"

#include "controltext.h"
#include "historyregion.h"
#include "options_resource.h"
#include "siteofurl.h"
#include "textconv.h"

#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace qv {
namespace {

struct BstrFree {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrFree>;

// A VARIANT cleared by its owner.
struct OwnedVariant {
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

void ShowNumber(HWND page, int id, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    SetDlgItemTextA(page, id, text);
}

} // namespace

HistoryPage::HistoryPage(int startPage) : OptionsPage(kIndex, startPage, IDD_HISTORY_PAGE) {}

void HistoryPage::OnInitDialog() {
    ShowNumber(window(), IDC_HISTORY_SESSION_COUNT, members.sessionCount);
    ShowNumber(window(), IDC_HISTORY_LIFETIME_TOTAL, members.lifetimeTotal);
    HWND list = GetDlgItem(window(), IDC_HISTORY_SITES);
    try {
        // The shared text is read no further than the region, terminated or not.
        for (const std::string& site : HistorySites(HistoryBuffer(), kHistoryBufferSize))
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(site.c_str()));
    } catch (const std::bad_alloc&) {
        // Out of memory: the list shows what it could.
    }
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0)
        SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void HistoryPage::OnCommand(int id, int code) {
    if (code != BN_CLICKED)
        return;
    try {
        if (id == IDC_HISTORY_ADD_TO_WHITE_LIST)
            AddToWhiteList();
        else if (id == IDC_HISTORY_BROWSE)
            Browse();
        else if (id == IDC_HISTORY_CLEAR)
            Clear();
    } catch (const std::bad_alloc&) {
        // Out of memory ends the command.
    }
}

std::string HistoryPage::SelectedSite() const {
    HWND list = GetDlgItem(window(), IDC_HISTORY_SITES);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? std::string() : ListBoxItemText(list, static_cast<int>(selected));
}

void HistoryPage::AddToWhiteList() {
    std::string site = SelectedSite();
    // Shown by the White List page on its next activation, stored only by OK.
    if (!site.empty() && members.whiteListEntries)
        members.whiteListEntries->push_back(WidenForList(site));
}

void HistoryPage::Browse() {
    std::string site = SelectedSite();
    if (!members.browser || site.empty())
        return;
    BSTR url = nullptr;
    if (FAILED(AnsiToBstr(std::string_view(site), &url)) || !url)
        return;
    UniqueBstr urlOwner(url);
    OwnedVariant target, flags, postData, headers;
    V_VT(&target.v) = VT_BSTR;
    V_BSTR(&target.v) = SysAllocString(L"_BLANK");
    if (!V_BSTR(&target.v))
        return;
    // The window about to open is the user's own: it is not blocked.
    if (members.armedFlag)
        *members.armedFlag = 0;
    HRESULT hr = members.browser->Navigate(url, &flags.v, &target.v, &postData.v, &headers.v);
    // No window will come: the next one a page opens is judged as usual.
    if (FAILED(hr) && members.armedFlag)
        *members.armedFlag = 1;
}

void HistoryPage::Clear() {
    // At once and for every process: the whole region, whatever OK or Cancel does next.
    if (char* buffer = HistoryBuffer())
        std::memset(buffer, 0, kHistoryBufferSize);
    SendDlgItemMessageA(window(), IDC_HISTORY_SITES, LB_RESETCONTENT, 0, 0);
}

} // namespace qv

// The History page: the blocked-popup counters and the sites of the shared blocked-popup
// history, newest first, with commands to white-list a site, open it in a new window, or
// clear the history for every browser process.
#pragma once

#include "optionspage.h"

#include <exdisp.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct HistoryMembers {
    std::int32_t sessionCount = 0;
    std::int32_t lifetimeTotal = 0;
    Microsoft::WRL::ComPtr<IWebBrowser2> browser;          // opens "&Browse"'s window; may be null
    long* armedFlag = nullptr;                             // the browser helper's popupBlockArmed
    std::vector<std::wstring>* whiteListEntries = nullptr; // the White List page's copy
};

class HistoryPage : public OptionsPage {
public:
    static constexpr int kIndex = 4;
    explicit HistoryPage(int startPage);

    HistoryMembers members;

protected:
    void OnInitDialog() override;
    void OnCommand(int id, int code) override;

private:
    // The selected site's text; empty when nothing is selected.
    std::string SelectedSite() const;
    void AddToWhiteList();
    void Browse();
    void Clear();
};

} // namespace qv

// The White List page: the sites where popups are allowed, edited as a copy that the sheet
// read from the white list object and stores back after OK, with address suggestions from the
// browser's own history of visited addresses.
#pragma once

#include "optionspage.h"

#include <string>
#include <vector>

namespace qv {

class WhiteListPage : public OptionsPage {
public:
    static constexpr int kIndex = 3;
    // `entries` is the sheet's copy of the white list; the History page appends to it too.
    WhiteListPage(int startPage, std::vector<std::wstring>* entries);

protected:
    bool EditsSettings() const override { return true; }
    void OnInitDialog() override;
    void LoadControls() override;
    void StoreControls() override;
    void OnCommand(int id, int code) override;

private:
    void AddAddress();
    void RemoveSelected();
    void RemoveAll();
    void FillSuggestions();

    std::vector<std::wstring>* entries_;
};

} // namespace qv

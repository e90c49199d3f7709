// The Internet Explorer page: seven of the browser's own settings, offered here as a
// convenience; they are read when the sheet opens and written after OK.
#pragma once

#include "optionrules.h"
#include "optionspage.h"

#include <cstdint>

namespace qv {

class ExplorerPage : public OptionsPage {
public:
    static constexpr int kIndex = 2;
    explicit ExplorerPage(int startPage);

    ExplorerSettings members = DefaultExplorerSettings();

protected:
    bool EditsSettings() const override { return true; }
    void LoadControls() override;
    void StoreControls() override;
    void OnCommand(int id, int code) override;
};

} // namespace qv

// The Advanced page: automatic hiding of Flash and animated images, the shortcut that hides
// them at once, and the resize guard.
#pragma once

#include "optionspage.h"

#include <cstdint>

namespace qv {

struct AdvancedMembers {
    std::int32_t blockFlash = 0;
    std::int32_t blockImages = 0;
    std::int32_t blockUncachedImages = 0;
    std::int32_t blockResize = 0;
    std::int32_t blockAnimHotkey = 0; // the hot-key control's value
};

class AdvancedPage : public OptionsPage {
public:
    static constexpr int kIndex = 1;
    explicit AdvancedPage(int startPage);

    AdvancedMembers members;

protected:
    bool EditsSettings() const override { return true; }
    void OnInitDialog() override;
    void LoadControls() override;
    void StoreControls() override;
};

} // namespace qv

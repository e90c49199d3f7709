// The General page (tab "Options"): blocking on and off, the white list and history
// switches, the key that suspends blocking, and how a blocked popup is announced.
#pragma once

#include "optionspage.h"
#include "sharedsettings.h"

#include <mshtml.h>

#include <cstdint>

namespace qv {

struct GeneralMembers {
    std::int32_t enable = 0;
    std::int32_t enableWhiteList = 0;
    std::int32_t enableHistory = 0;
    std::int32_t addToContextMenu = 0;
    std::int32_t hotkey = 0;
    std::int32_t showStatusMsg = 0;
    std::int32_t beep = 0;
    std::int32_t playDefaultSound = 0;
    std::int32_t playSoundFile = 0;
    char soundFile[kSoundFileSize] = {};
    IHTMLWindow2* statusWindow = nullptr; // the page's window for "Test"; not counted
};

class GeneralPage : public OptionsPage {
public:
    static constexpr int kIndex = 0;
    explicit GeneralPage(int startPage);

    GeneralMembers members;

protected:
    bool EditsSettings() const override { return true; }
    void OnInitDialog() override;
    void LoadControls() override;
    void StoreControls() override;
    void OnCommand(int id, int code) override;

private:
    void StoreCheckBoxes();
    void TestNotification();
    void ChooseSoundFile();
};

} // namespace qv

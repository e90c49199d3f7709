// The browser's own settings that the Internet Explorer page edits, read from and written to
// HKCU\Software\Microsoft\Internet Explorer\Main, and the notice to the running browser.
#pragma once

#include "optionrules.h"

#include <windows.h>
#include <exdisp.h>

#include <cstdint>

namespace qv {

constexpr const char kExplorerMainKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
constexpr const char kExplorerHiddenClass[] = "Internet Explorer_Hidden";
// Sent to the browser's hidden window after its settings were changed here.
constexpr UINT kExplorerSettingsChanged = 0x0552;
constexpr UINT kExplorerNoticeTimeoutMs = 5000;

// Fills `settings` from the stored values, keeping the member of any value that is missing,
// too long ("yes" and "no" fit in four bytes) or of another type. `*initialMask` gets the
// change bit of every member a stored value made checked.
void ReadExplorerSettings(ExplorerSettings* settings, std::uint32_t* initialMask);

// Stores the seven values (message 519 when the key cannot be opened); when the checked set
// differs from `initialMask`, tells the running browser through its hidden window and
// reloads `browser`'s page.
void WriteExplorerSettings(const ExplorerSettings& settings, std::uint32_t initialMask,
                           IWebBrowser2* browser);

} // namespace qv

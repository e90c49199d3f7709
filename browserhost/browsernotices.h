// What the stand-in browser lets a scenario observe beyond pages and dialogs: the add-on's
// beeps and sounds (its calls of Beep and PlaySound, recorded instead of played) and the
// messages the browser's hidden window receives.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <string>

namespace qvhost {

using NoticeLog = std::function<void(const std::string& line)>;

// Redirects Beep and PlaySoundA of the module that implements `addOn` (once per module) to
// lines of `log`: "beep 250 Hz 100 ms", "sound "PubSound" (resource, async)".
void RecordSoundsOf(IUnknown* addOn, const NoticeLog& log);

constexpr const char kExplorerHiddenClass[] = "Internet Explorer_Hidden";

// A top-level window of the browser's hidden class that logs every message from WM_USER up:
// "Internet Explorer_Hidden received 0x0552". Null when it cannot be made.
HWND OpenExplorerHiddenWindow(const NoticeLog& log);

// The control `id` of a dialog; for a property sheet, of its current page when the sheet
// itself has no such control.
HWND DialogControl(HWND dialog, int id);
// Whether `dialog` is a property sheet (it has a current page).
bool IsPropertySheet(HWND dialog);

} // namespace qvhost

// The dialogs of the password protection: the site password dialog and the two notices.
// Each runs modally on the calling (browser user-interface) thread.
#pragma once

#include <windows.h>

namespace qv {

// Shows the site password dialog for `siteHost` (the host of the page, used as given) over
// `owner`. It closes only through OK, having stored the site's choices; the password to
// put into the page is then in WatchState().chosenPassword. True when confirmed; false
// only when the dialog could not be created.
bool SitePasswordDialog(HWND owner, const char* siteHost);

// Tells the user that the personal password may be about to be sent to an unprotected
// site. Returns when its one button is pressed.
void TransmitNotice(HWND owner);

enum class PasswordModeHelpForm {
    // Opened on request: the "show again" check box is hidden.
    Help,
    // Opened by the site password dialog itself: the check box is shown and checked, and
    // each click on it stores "ShowEncryptionWarning" at once.
    Automatic,
};

// Explains the two password modes of the site password dialog.
void PasswordModeHelp(HWND owner, PasswordModeHelpForm form);

} // namespace qv

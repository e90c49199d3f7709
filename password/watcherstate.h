// Process-wide state of the password field watcher that the browser helper object resets.
#pragma once

namespace qv {

// The site of the current page is not protected and the user typed into or double-clicked
// one of its password fields: a click on a submit button then shows the transmit notice.
void SetTransmitNoticePending(bool pending);
bool TransmitNoticePending();

} // namespace qv

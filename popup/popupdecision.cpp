// The popup blocker's side of CPub: its fields handed to the decision, the on/off test and
// the white-list test.
#include "popupdecision.h"

#include "newwindow.h"
#include "pub.h"

#include <oleauto.h>

namespace qv {
namespace {

PopupWindowState StateOf(CPub& pub) {
    PopupWindowState state;
    state.popupBlockArmed = &pub.popupBlockArmed;
    state.userGesture = &pub.userGesture;
    state.quitting = pub.quitting;
    state.browser = pub.browser.Get();
    state.topWindow = pub.topWindow.Get();
    state.dataMutex = pub.dataMutex();
    state.whiteListPath = pub.whiteListPath;
    return state;
}

} // namespace

void DecideNewWindow(CPub& pub, DISPPARAMS* params) {
    PopupWindowState state = StateOf(pub);
    // The page that opens the window, not the window's target.
    BSTR opener = ReadLocationUrl(state.browser);
    DecideNewWindowFor(state, opener, params);
    SysFreeString(opener);
}

bool IsBlockingActive(const CPub& pub) {
    return IsBlockingActiveFor(pub.quitting);
}

bool IsPageAllowed(CPub& pub, const char* url) {
    return IsPageAllowedFor(StateOf(pub), url);
}

// Animation hiding comes later: nothing is hidden yet.
void HideAnimations(CPub&, int) {}

} // namespace qv

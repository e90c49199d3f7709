/*
 * Decides each NewWindow2 event. The opener's address is converted to ANSI and checked against
 * secure addresses and the white list. ShouldBlockWindow combines that result with the armed and
 * gesture flags and the settings. A blocked window is notified, recorded and cancelled through the
 * event's Cancel argument. Whatever the outcome, the armed flag is set again and the gesture flag
 * cleared for the next event.
 */
#include "newwindow.h"

#include "blockedpopup.h"
#include "popuprules.h"
#include "settingsstore.h"
#include "textconv.h"
#include "whitelistclient.h"

#include <oleauto.h>

#include <memory>
#include <string>

namespace qv {
namespace {

struct BstrDeleter {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrDeleter>;

std::string ToAnsi(const wchar_t* text) {
    std::string out;
    if (FAILED(WideToAnsi(text, out)))
        out.clear();
    return out;
}

bool IsAllowedAddress(const PopupWindowState& state, const char* url) {
    if (IsSecureAddress(url))
        return true;
    if (!Settings().enableWhiteList)
        return false;
    return WhiteListFinds(state.dataMutex, state.whiteListPath, url);
}

// The Cancel argument of NewWindow2, the last argument and so the first in the array.
VARIANT_BOOL* CancelArgument(DISPPARAMS* params) {
    // With fewer than two arguments, or a Cancel that is not a by-reference boolean, this returns
    // null. The popup is then notified and recorded but not cancelled.
    if (!params || params->cArgs < 2 || !params->rgvarg)
        return nullptr;
    VARIANT& cancel = params->rgvarg[0];
    if (V_VT(&cancel) != (VT_BYREF | VT_BOOL))
        return nullptr;
    return V_BOOLREF(&cancel);
}

} // namespace

BSTR ReadLocationUrl(IWebBrowser2* browser) {
    BSTR location = nullptr;
    if (!browser || FAILED(browser->get_LocationURL(&location)))
        return nullptr;
    // An empty location is freed and returned as null, so callers treat it like having no page.
    if (location && SysStringLen(location) == 0) {
        SysFreeString(location);
        location = nullptr;
    }
    return location;
}

bool IsKeyHeld(int key) {
    // The high bit of GetAsyncKeyState is set while the key is down.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

bool IsBlockingActiveFor(long quitting) {
    return BlockingActive(quitting != 0, Settings(), IsKeyHeld);
}

bool IsPageAllowedFor(const PopupWindowState& state, const char* url) {
    if (state.quitting)
        return true;
    // An empty given address is allowed. A null one falls back to the browser's own location, and
    // a missing location is allowed too.
    if (url)
        return *url == '\0' || IsAllowedAddress(state, url);
    UniqueBstr location(ReadLocationUrl(state.browser));
    if (!location)
        return true;
    std::string narrow = ToAnsi(location.get());
    if (narrow.empty())
        return false; // an address that cannot be converted cannot be looked up
    return IsAllowedAddress(state, narrow.c_str());
}

void DecideNewWindowFor(PopupWindowState& state, const wchar_t* openerUrl, DISPPARAMS* params) {
    bool allowed = true;
    // A conversion failure allows the window only while quitting; a null or empty opener leaves it
    // allowed.
    if (openerUrl && *openerUrl) {
        std::string narrow = ToAnsi(openerUrl);
        allowed = narrow.empty() ? state.quitting != 0 : IsPageAllowedFor(state, narrow.c_str());
    }
    if (ShouldBlockWindow(*state.popupBlockArmed, allowed, *state.userGesture,
                          [&] { return IsBlockingActiveFor(state.quitting); })) {
        NotifyBlocked(Settings(), state.topWindow);
        RecordBlockedPopup(state.dataMutex, openerUrl);
        if (VARIANT_BOOL* cancel = CancelArgument(params))
            *cancel = VARIANT_TRUE;
    }
    *state.popupBlockArmed = 1;
    *state.userGesture = 0;
}

} // namespace qv

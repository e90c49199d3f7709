// The popup blocker's side of CPub: its fields handed to the decision, the on/off test and
// the white-list test.
#include "popupdecision.h"

#include "animatedimage.h"
#include "animationhiding.h"
#include "newwindow.h"
#include "pub.h"

#include <oleauto.h>

#include <map>
#include <string>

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

// GDI+ is started for a window only when one of its images is first examined; this is the
// one place the image test asks for it.
bool EnsureGdiplusStarted(CPub& pub) {
    return pub.EnsureGdiplus();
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

void HideAnimations(CPub& pub, int flags) {
    if (flags == 0 || !pub.browser)
        return;
    Microsoft::WRL::ComPtr<IDispatch> documentDispatch;
    Microsoft::WRL::ComPtr<IHTMLDocument2> document;
    if (FAILED(pub.browser->get_Document(&documentDispatch)) || !documentDispatch ||
        FAILED(documentDispatch.As(&document)))
        return;
    ImageExamination examination;
    examination.downloadUncached = Settings().blockUncachedImages != 0;
    // Called from event sinks and the keyboard hook: nothing may escape into the browser.
    try {
        // A page showing one image many times has it examined once per walk.
        std::map<std::wstring, bool> verdicts;
        HideAnimationsInDocument(document.Get(), flags, [&](const wchar_t* url) {
            auto known = verdicts.find(url);
            if (known != verdicts.end())
                return known->second;
            bool animated = EnsureGdiplusStarted(pub) && IsAnimatedImage(url, examination);
            verdicts.emplace(url, animated);
            return animated;
        });
    } catch (...) {
    }
}

} // namespace qv

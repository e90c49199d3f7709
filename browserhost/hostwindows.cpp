// Windows and navigation: browser windows with their add-ons, navigation with the events the
// browser sends for it, page script that opens or moves windows, and the Tools menu.
#include "host.h"

#include "browsernotices.h"

#include <exdispid.h>
#include <mshtmdid.h>

namespace qvhost {

namespace {

// Every browser window is made with this class, which RegisterBrowserWindowClass registers and
// OpenWindow names, so all of them share BrowserWindowProc.
const wchar_t kWindowClass[] = L"QvBrowserHostWindow";
// QueueNavigation posts this to the target's window, and BrowserWindowProc then drains the queue.
// Queued navigations therefore run from the message loop, not inside the call that queued them.
const UINT kNavigateMessage = WM_APP + 1;
// The host's own probe: only its window procedure answers it with kProbeAnswer, so a
// subclass that lost the way to it shows up.
const UINT kProbeMessage = WM_APP + 2;
const LRESULT kProbeAnswer = 0x51a7e;
// Each subkey is named by an add-on's class ID in string form. OpenWindow enumerates these subkeys
// when no createAddOns callback is set.
const wchar_t kAddOnKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

// BrowserWindowProc handles the navigation message and the probe itself and swallows WM_CLOSE.
// Key-down and key-up messages are recorded in Host fields and then still go on to DefWindowProcW,
// like every other message.
LRESULT CALLBACK BrowserWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kNavigateMessage) {
        // The message carries no arguments: the queue lives in the single Host instance.
        Host::Get().RunQueuedNavigations();
        return 0;
    }
    if (msg == kProbeMessage)
        return kProbeAnswer;
    if (msg == WM_CLOSE)
        return 0; // windows close through the scenario only
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        // A keystroke that no keyboard hook kept from the page.
        Host& h = Host::Get();
        // Bit 30 of lParam on a key-down is the key's previous state, so it is set when the key
        // was already down (auto-repeat).
        bool repeat = (lp & 0x40000000) != 0;
        h.Log("the page got key %u%s", static_cast<unsigned>(wp), repeat ? " (repeat)" : "");
        // Only the key the scenario pressed is counted in pageKeys_. Other keys that reach the
        // page are logged but counted nowhere.
        if (wp == h.pressedKey_)
            ++h.pageKeys_;
    }
    // This records that the expected key-up reached the window, which no keyboard hook kept from
    // it.
    if ((msg == WM_KEYUP || msg == WM_SYSKEYUP) && wp == Host::Get().lastKeyUp_)
        Host::Get().lastKeyUpSeen_ = true;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The test ignores case, and a text shorter than the prefix never matches. For example,
// "About:blank" with the prefix L"about:" gives true.
bool StartsWithNoCaseW(const std::wstring& text, const wchar_t* prefix) {
    std::size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

} // namespace

// This must run before the first OpenWindow, whose CreateWindowExW names this class.
void RegisterBrowserWindowClass() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BrowserWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour index plus one is how a class background brush is given as a colour.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
}

// OpenWindow creates the window, its top-level CWebBrowser and the add-ons, then navigates to url
// when it is not empty. It returns null after logging a failure when the window or browser cannot
// be made. Otherwise the window is owned by windows_ and becomes current_.
BrowserWindow* Host::OpenWindow(const std::string& url) {
    auto w = std::make_unique<BrowserWindow>();
    // Numbers are 1-based positions in windows_. CloseWindow keeps the entry and only clears open,
    // so "window N" can index windows_[N-1] and a number is never reused.
    w->number = static_cast<int>(windows_.size()) + 1;
    wchar_t title[64];
    wsprintfW(title, L"Browser window %d", w->number);
    // Created hidden and placed once its add-ons are sited, as a browser shows its frame.
    w->hwnd = CreateWindowExW(0, kWindowClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!w->hwnd) {
        Fail("cannot create a browser window (error %lu)", GetLastError());
        return nullptr;
    }
    // The second argument marks the top-level browser; frames are made with false in
    // BeginNavigation. Adopt takes the new reference, and nothrow new gives null when memory runs
    // out, which the next check handles.
    w->browser = Adopt(new (std::nothrow) CWebBrowser(w.get(), true));
    if (!w->browser) {
        DestroyWindow(w->hwnd);
        Fail("out of memory");
        return nullptr;
    }
    // The window is marked open and made current before its add-ons are sited and navigated, so it
    // is current for all of that.
    w->open = true;
    BrowserWindow* raw = w.get();
    windows_.push_back(std::move(w));
    current_ = raw;
    Log("window opened");

    std::vector<ComPtr<IObjectWithSite>> addOns;
    // A test may build the add-ons itself through createAddOns; otherwise the registered ones are
    // created from the registry.
    if (createAddOns) {
        createAddOns(addOns);
    } else {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAddOnKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            wchar_t name[64];
            // Enumeration runs by index until RegEnumKeyExW fails, which it does with
            // ERROR_NO_MORE_ITEMS at the end. len is reset on each pass because the call
            // overwrites it with the name's length.
            for (DWORD i = 0;; ++i) {
                DWORD len = 64;
                if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    break;
                CLSID clsid;
                // A subkey whose name is not a CLSID string is skipped without a message.
                if (FAILED(CLSIDFromString(name, &clsid)))
                    continue;
                // An empty onlyAddOns lets every registered add-on through; otherwise only the
                // listed classes are created.
                bool wanted = onlyAddOns.empty();
                for (const CLSID& c : onlyAddOns)
                    wanted = wanted || IsEqualCLSID(c, clsid);
                if (!wanted)
                    continue;
                ComPtr<IObjectWithSite> addOn;
                HRESULT hr =
                    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                     reinterpret_cast<void**>(addOn.GetAddressOf()));
                if (FAILED(hr)) {
                    Fail("add-on %s cannot be created (0x%08lx)", Narrow(name).c_str(), hr);
                    continue;
                }
                // addOnClasses_ records each class once, across all windows and the Tools menu;
                // this linear search skips duplicates.
                bool known = false;
                for (const CLSID& c : addOnClasses_)
                    known = known || IsEqualCLSID(c, clsid);
                if (!known)
                    addOnClasses_.push_back(clsid);
                addOns.push_back(addOn);
            }
            RegCloseKey(key);
        }
    }
    // Each add-on first has its sounds redirected to the transcript, then is sited with the
    // browser as IWebBrowser2. The SetSite result is only logged, and the add-on is kept even when
    // SetSite failed.
    for (auto& addOn : addOns) {
        // Beeps and sounds go into the transcript instead of the speakers.
        RecordSoundsOf(addOn.Get(), [this](const std::string& line) { Log("%s", line.c_str()); });
        HRESULT hr = addOn->SetSite(static_cast<IWebBrowser2*>(raw->browser.Get()));
        Log("add-on sited (SetSite 0x%08lx)", hr);
        raw->addOns.push_back(addOn);
    }
    if (addOns.empty())
        Log("no add-ons registered");
    // The window is shown only after every add-on is sited. It moves from its hidden 640x480 size
    // to 800x600 at 20, 20.
    SetWindowPos(raw->hwnd, HWND_TOP, 20, 20, 800, 600, SWP_SHOWWINDOW);
    // This first navigation runs synchronously, so the add-ons see all its events before
    // OpenWindow returns.
    if (!url.empty())
        Navigate(*raw, raw->browser.Get(), Widen(url), 0);
    return raw;
}

// The teardown order matters: OnQuit (unless suppressed), SetSite(null) on each add-on, removal of
// this window's queued navigations, disconnection of page and browser sinks, and only then release
// of the browser and DestroyWindow.
void Host::CloseWindow(BrowserWindow& w, bool sendOnQuit) {
    BrowserWindow* previous = current_;
    // The closing window is current during teardown. Afterwards the previous window is restored,
    // or no window is current if the closing window was the previous one.
    current_ = &w;
    Log("window closing");
    if (sendOnQuit)
        FireOnQuit(w);
    else
        Log("the window goes without OnQuit");
    for (auto& addOn : w.addOns)
        addOn->SetSite(nullptr);
    w.addOns.clear();
    // Queued entries for any browser of this window, top level or frame, are removed, since each
    // CWebBrowser reports the window it was made for.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->target->window() == &w ? pending_.erase(it) : it + 1;
    // A closing browser tears its current pages down: their connections go with them.
    std::size_t left = DisconnectPage(w.browser->document());
    w.browser->DropDocument();
    left += w.browser->events().DisconnectAll();
    // Connections still made are only noted in the transcript, not treated as a failure.
    if (left)
        Log("note: %u connection(s) still made at close", static_cast<unsigned>(left));
    w.browser.Reset();
    DestroyWindow(w.hwnd);
    w.open = false;
    Log("window closed");
    current_ = previous == &w ? nullptr : previous;
}

// ---- Navigation and events -------------------------------------------------------------

void Host::QueueNavigation(CWebBrowser* target, const std::wstring& url, bool newWindow) {
    // Each entry posts one message. The first message drains the whole queue, so later messages
    // find it empty.
    pending_.push_back({target, url, newWindow});
    PostMessageW(target->window()->hwnd, kNavigateMessage, 0, 0);
}

// Entries run first in, first out. While navigating_ is set, this returns at once and leaves the
// entries queued.
void Host::RunQueuedNavigations() {
    if (navigating_)
        return; // picked up when the running navigation is done
    while (!pending_.empty()) {
        // The entry is copied and popped before it runs, because the navigation can queue more
        // entries or CloseWindow can erase some.
        Pending p = pending_.front();
        pending_.pop_front();
        BrowserWindow* w = p.target->window();
        // An entry whose window closed after it was queued is dropped.
        if (!w->open)
            continue;
        BrowserWindow* previous = current_;
        current_ = w;
        if (p.newWindow) {
            // As the browser opens a link's target "_blank": NewWindow2 first, and the
            // window opens unless the add-on cancels it.
            std::string address = Narrow(p.url.c_str(), static_cast<int>(p.url.size()));
            if (FireNewWindow2(*w)) {
                lastNewWindow_ = "opened " + address;
                // OpenWindow makes the new window current; current_ is put back below to what it
                // was before this entry.
                OpenWindow(address);
                Log("new window opened (window %d)", windows_.back()->number);
            } else {
                lastNewWindow_ = "cancelled " + address;
                Log("new window cancelled by the add-on");
            }
        } else {
            Navigate(*w, p.target.Get(), p.url, 0);
        }
        current_ = previous;
    }
}

// InvokeAll calls method id on every sink in point.Snapshot(). A sink without IDispatch is
// skipped. DISP_E_MEMBERNOTFOUND means the sink does not handle the event, so it is not logged.
void Host::InvokeAll(ConnectionPoint& point, DISPID id, const char* name, DISPPARAMS* params) {
    for (auto& sink : point.Snapshot()) {
        ComPtr<IDispatch> dispatch;
        if (FAILED(sink.As(&dispatch)))
            continue;
        Var result;
        EXCEPINFO excep = {};
        UINT argErr = 0;
        HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params,
                                      &result.v, &excep, &argErr);
        if (FAILED(hr) && hr != DISP_E_MEMBERNOTFOUND)
            Log("  %s sink answered 0x%08lx", name, hr);
        // On failure Invoke may fill EXCEPINFO's strings. excep starts zeroed, and SysFreeString
        // accepts null, so freeing all three is right either way.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
}

// navigationsBegun_ counts every attempt, frames and cancelled ones included. The result is true
// unless a sink set Cancel.
bool Host::FireBeforeNavigate2(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url) {
    ++navigationsBegun_;
    Log("BeforeNavigate2 %s%s", Narrow(url.c_str()).c_str(), frame->top() ? "" : " (frame)");
    Var vUrl, vFlags, vTarget, vPost, vHeaders;
    V_VT(&vUrl.v) = VT_BSTR;
    V_BSTR(&vUrl.v) = SysAllocStringLen(url.data(), url.size());
    V_VT(&vFlags.v) = VT_I4;
    V_I4(&vFlags.v) = 0;
    V_VT(&vTarget.v) = VT_BSTR;
    V_BSTR(&vTarget.v) = SysAllocString(L"");
    V_VT(&vHeaders.v) = VT_BSTR;
    V_BSTR(&vHeaders.v) = SysAllocString(L"");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // DISPPARAMS holds arguments in reverse order: args[6] is the first parameter (the browser)
    // and args[0] the last (Cancel). The five middle ones are VARIANT references, so a sink can
    // read or change them.
    VARIANT args[7];
    for (VARIANT& a : args)
        VariantInit(&a);
    V_VT(&args[6]) = VT_DISPATCH;
    // The frame is passed without an AddRef; the caller keeps it alive for the call.
    V_DISPATCH(&args[6]) = static_cast<IWebBrowser2*>(frame);
    V_VT(&args[5]) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&args[5]) = &vUrl.v;
    V_VT(&args[4]) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&args[4]) = &vFlags.v;
    V_VT(&args[3]) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&args[3]) = &vTarget.v;
    V_VT(&args[2]) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&args[2]) = &vPost.v;
    V_VT(&args[1]) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&args[1]) = &vHeaders.v;
    // A sink cancels by setting this VARIANT_BOOL to VARIANT_TRUE. Later sinks see the value it
    // left.
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    // Seven positional arguments, with no named ones.
    DISPPARAMS params = {args, nullptr, 7, 0};
    InvokeAll(w.browser->events(), DISPID_BEFORENAVIGATE2, "BeforeNavigate2", &params);
    return cancel == VARIANT_FALSE;
}

// NavigateComplete2 and DocumentComplete take the same two arguments: the frame's browser
// and its address (by reference).
void Host::FireFrameEvent(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url,
                          DISPID dispid, const char* name) {
    Log("%s %s%s", name, Narrow(url.c_str()).c_str(), frame->top() ? "" : " (frame)");
    Var vUrl;
    V_VT(&vUrl.v) = VT_BSTR;
    V_BSTR(&vUrl.v) = SysAllocStringLen(url.data(), url.size());
    // As in BeforeNavigate2, args[1] is the first parameter and args[0] the second.
    VARIANT args[2];
    V_VT(&args[1]) = VT_DISPATCH;
    V_DISPATCH(&args[1]) = static_cast<IWebBrowser2*>(frame);
    V_VT(&args[0]) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&args[0]) = &vUrl.v;
    DISPPARAMS params = {args, nullptr, 2, 0};
    InvokeAll(w.browser->events(), dispid, name, &params);
}

void Host::FireNavigateComplete2(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url) {
    FireFrameEvent(w, frame, url, DISPID_NAVIGATECOMPLETE2, "NavigateComplete2");
}

void Host::FireDocumentComplete(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url) {
    FireFrameEvent(w, frame, url, DISPID_DOCUMENTCOMPLETE, "DocumentComplete");
}

// The first parameter is passed by reference so a sink can hand back a browser object; any object
// returned is released unused. The result is true unless a sink cancelled.
bool Host::FireNewWindow2(BrowserWindow& w) {
    IDispatch* newBrowser = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];
    V_VT(&args[1]) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&args[1]) = &newBrowser;
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    DISPPARAMS params = {args, nullptr, 2, 0};
    Log("NewWindow2");
    InvokeAll(w.browser->events(), DISPID_NEWWINDOW2, "NewWindow2", &params);
    if (newBrowser)
        newBrowser->Release(); // the host always makes its own window
    return cancel == VARIANT_FALSE;
}

void Host::FireOnQuit(BrowserWindow& w) {
    Log("OnQuit");
    // OnQuit takes no arguments.
    DISPPARAMS params = {nullptr, nullptr, 0, 0};
    InvokeAll(w.browser->events(), DISPID_ONQUIT, "OnQuit", &params);
}

std::wstring Host::ResolveUrl(const std::wstring& base, const std::string& ref) {
    std::wstring r = Widen(ref);
    if (r.find(L"://") != std::wstring::npos || StartsWithNoCaseW(r, L"about:") ||
        StartsWithNoCaseW(r, L"javascript:"))
        return r;
    std::size_t scheme = base.find(L"://");
    if (scheme == std::wstring::npos)
        return r;
    std::size_t hostEnd = base.find(L'/', scheme + 3);
    std::wstring root = hostEnd == std::wstring::npos ? base : base.substr(0, hostEnd);
    if (!r.empty() && r[0] == L'/')
        return root + r;
    std::size_t slash = base.rfind(L'/');
    std::wstring dir =
        slash != std::wstring::npos && slash > scheme + 2 ? base.substr(0, slash) : root;
    return dir + L"/" + r;
}

// hold keeps target alive even if the navigation drops every other reference to it. navigating_ is
// saved and restored rather than cleared, so a nested Navigate leaves the outer one still marked.
void Host::Navigate(BrowserWindow& w, CWebBrowser* target, const std::wstring& url, int depth) {
    ComPtr<CWebBrowser> hold(target);
    bool wasNavigating = navigating_;
    navigating_ = true;
    // A navigation that was cancelled, that ran script or that was nested too deeply ends after
    // the first half.
    if (BeginNavigation(w, target, url, depth))
        CompleteNavigation(w, target);
    navigating_ = wasNavigating;
}

// The first half of a navigation: the old page's onbeforeunload, BeforeNavigate2, the new
// document and NavigateComplete2, then the same for every frame of the new page. As in a
// browser, the frames start loading before any of them completes.
bool Host::BeginNavigation(BrowserWindow& w, CWebBrowser* target, const std::wstring& url,
                           int depth) {
    // Depth starts at 0 for the top page and grows by one per frame level. A frame at depth 5 is
    // not loaded, which also ends pages that frame themselves.
    if (depth > 4) {
        Log("frames nested too deeply; %s not loaded", Narrow(url.c_str()).c_str());
        return false;
    }
    // The old document is held while its onbeforeunload sinks run, and the event object is
    // released after all of them.
    if (CDocument* old = target->document()) {
        ComPtr<CDocument> oldDoc(old);
        auto* ev = new (std::nothrow) CEventObj(old, nullptr, L"beforeunload", 0, 0);
        if (ev) {
            VARIANT arg;
            V_VT(&arg) = VT_DISPATCH;
            V_DISPATCH(&arg) = ev;
            DISPPARAMS params = {&arg, nullptr, 1, 0};
            InvokeAll(old->window().events(), DISPID_HTMLWINDOWEVENTS2_ONBEFOREUNLOAD,
                      "onbeforeunload", &params);
            ev->Release();
        }
    }
    // After a cancel the old page stays, although its onbeforeunload has already fired.
    if (!FireBeforeNavigate2(w, target, url)) {
        Log("navigation cancelled by the add-on");
        return false;
    }
    if (StartsWithNoCaseW(url, L"javascript:")) {
        Log("script address runs in the page; the page stays");
        return false;
    }
    // The old document is dropped before the new one is built.
    target->DropDocument();
    std::string address = Narrow(url.c_str());
    std::string html;
    bool found = false;
    if (scenario_) {
        // Pages may be written with $SERVER, the loopback web server's address.
        for (const auto& page : scenario_->pages)
            if (page.first == address || WithServer(page.first) == address) {
                html = WithServer(page.second);
                found = true;
                break;
            }
    }
    if (!found && !StartsWithNoCaseW(url, L"about:"))
        Log("no page for %s in the scenario: an empty page", address.c_str());
    ComPtr<CDocument> doc = Adopt(new (std::nothrow) CDocument(target, url, ParseHtml(html)));
    if (!doc) {
        Fail("out of memory");
        return false;
    }
    // Document, location and the LOADING state are set before NavigateComplete2, so sinks reading
    // the browser during the event see the new page.
    target->SetDocument(doc.Get());
    target->SetLocation(url);
    target->SetReadyState(READYSTATE_LOADING);
    // Only a top-level navigation retitles the window, to "Browser window N - address".
    if (target->top()) {
        std::wstring title = L"Browser window " + std::to_wstring(w.number) + L" - " + url;
        SetWindowTextW(w.hwnd, title.c_str());
    }
    FireNavigateComplete2(w, target, url);

    // Each frame element gets a new frame browser, which is recorded in doc->frames() before its
    // own navigation starts at depth + 1. A frame without src loads about:blank.
    std::vector<Node*> elements;
    CollectElements(doc->root(), elements);
    for (Node* n : elements) {
        // A sink may navigate the target elsewhere during a child's navigation. Once doc is no
        // longer the target's document, the remaining frames are skipped.
        if (!n->IsFrame() || doc->browser() != target)
            continue; // the page went away meanwhile
        // Frame browsers belong to window w, so their events go out through w's top browser's
        // connection point.
        ComPtr<CWebBrowser> frame = Adopt(new (std::nothrow) CWebBrowser(&w, false));
        if (!frame)
            continue;
        doc->frames().push_back({n, frame});
        const std::string* src = n->Attribute("src");
        BeginNavigation(w, frame.Get(), ResolveUrl(url, src ? *src : "about:blank"), depth + 1);
    }
    // The result is true even when a frame's own navigation failed; only the target's own result
    // decides whether CompleteNavigation runs.
    return true;
}

// The second half: the frames complete first, then the document itself; a top-level page
// then reports its ready state.
void Host::CompleteNavigation(BrowserWindow& w, CWebBrowser* target) {
    // doc is held for the recursion. A missing or already complete document returns at once, so a
    // page is never completed twice.
    ComPtr<CDocument> doc(target->document());
    if (!doc || doc->complete())
        return;
    // The frame browsers are copied before recursing, because a child's completion can change
    // doc->frames().
    std::vector<ComPtr<CWebBrowser>> frames;
    for (auto& f : doc->frames())
        frames.push_back(f.browser);
    for (auto& f : frames)
        CompleteNavigation(w, f.Get());
    // If a sink replaced the page while its frames completed, the new page is left to its own
    // navigation.
    if (target->document() != doc.Get())
        return; // replaced meanwhile
    doc->SetComplete(true);
    target->SetReadyState(READYSTATE_COMPLETE);
    FireDocumentComplete(w, target, doc->url());
    // After DocumentComplete, only a top-level page that still has a browser tells its
    // IPropertyNotifySink sinks that DISPID_READYSTATE changed.
    if (target->top() && doc->browser()) {
        for (auto& sink : doc->propertyNotify().Snapshot()) {
            ComPtr<IPropertyNotifySink> notify;
            if (SUCCEEDED(sink.As(&notify)))
                notify->OnChanged(DISPID_READYSTATE);
        }
    }
}

// The Tools menu: the extension registered with that menu text is created, sited with the
// browser (which answers IServiceProvider) and sent its command, as the browser does.
void Host::ToolsMenu(BrowserWindow& w, const std::string& menuText) {
    // Each subkey is one extension. The first one whose MenuText equals menuText exactly (case
    // counts) and that has a ClsidExtension value supplies the class.
    const char kExtensions[] = "SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensions, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        Fail("no Tools-menu extensions are registered");
        return;
    }
    std::string clsidText;
    char name[128];
    // The loop stops once clsidText is set, or when enumeration fails at the end.
    for (DWORD i = 0; clsidText.empty(); ++i) {
        DWORD len = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        char text[512] = {};
        char clsid[128] = {};
        // The buffers are zeroed and passed one byte short, so a value stored without a terminator
        // still ends in zero.
        DWORD textSize = sizeof(text) - 1, clsidSize = sizeof(clsid) - 1;
        HKEY entry = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &entry) != ERROR_SUCCESS)
            continue;
        if (RegQueryValueExA(entry, "MenuText", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &textSize) == ERROR_SUCCESS &&
            menuText == text &&
            RegQueryValueExA(entry, "ClsidExtension", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(clsid), &clsidSize) == ERROR_SUCCESS)
            clsidText = clsid;
        RegCloseKey(entry);
    }
    RegCloseKey(key);
    CLSID clsid;
    // An empty CLSID string and a malformed one report the same failure.
    if (clsidText.empty() || FAILED(CLSIDFromString(Widen(clsidText).c_str(), &clsid))) {
        Fail("no Tools-menu entry \"%s\"", menuText.c_str());
        return;
    }
    Log("Tools menu: \"%s\"", menuText.c_str());
    ComPtr<IObjectWithSite> extension;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                  reinterpret_cast<void**>(extension.GetAddressOf()));
    if (FAILED(hr)) {
        Fail("the Tools-menu extension %s cannot be created (0x%08lx)", clsidText.c_str(), hr);
        return;
    }
    // The extension's class is recorded in addOnClasses_ like a browser add-on's.
    bool known = false;
    for (const CLSID& c : addOnClasses_)
        known = known || IsEqualCLSID(c, clsid);
    if (!known)
        addOnClasses_.push_back(clsid);
    // The extension is sited with the given window's top browser, and the result is only logged.
    // It is released when this method returns; no window keeps it.
    hr = extension->SetSite(static_cast<IWebBrowser2*>(w.browser.Get()));
    Log("Tools-menu extension sited (SetSite 0x%08lx)", hr);
    ComPtr<IOleCommandTarget> target;
    if (FAILED(extension.As(&target))) {
        Fail("the Tools-menu extension has no IOleCommandTarget");
        return;
    }
    // Exec is sent with no command group, command 0 and no arguments, and the answer is only
    // logged.
    hr = target->Exec(nullptr, 0, 0, nullptr, nullptr);
    Log("Tools-menu command answered 0x%08lx", hr);
}

// ---- Commands --------------------------------------------------------------------------

namespace {

// n starts at 0, so anything ParseLong leaves untouched reads as 0.
long Number(const std::string& text) {
    long n = 0;
    ParseLong(text, n);
    return n;
}

bool OpenWindowCommand(Host& h, const Words& a) {
    // With no address, OpenWindow skips the first navigation.
    h.OpenWindow(a.size() > 1 ? a[1] : std::string());
    return true;
}

bool OpenWindows(Host& h, const Words& a) {
    // n is read once, and zero or a negative number opens no window. Every window gets the same
    // address.
    for (long i = 0, n = Number(a[1]); i < n; ++i)
        h.OpenWindow(a.size() > 2 ? a[2] : std::string());
    return true;
}

// N is the 1-based number OpenWindow gave. A closed window cannot be made current.
bool SwitchWindow(Host& h, const Words& a) {
    long number = Number(a[1]);
    if (number < 1 || number > static_cast<long>(h.windows_.size()) ||
        !h.windows_[static_cast<std::size_t>(number - 1)]->open) {
        h.Fail("there is no open window %ld", number);
        return true;
    }
    h.current_ = h.windows_[static_cast<std::size_t>(number - 1)].get();
    return true;
}

bool OnQuit(Host& h, const Words&) {
    h.FireOnQuit(*h.Current()); // the window stays: what the page does afterwards still reaches it
    return true;
}

bool CloseWindowCommand(Host& h, const Words& a) {
    // With no argument OnQuit is sent; any argument skips it. The current window closes, so
    // afterwards no window is current.
    h.CloseWindow(*h.Current(), a.size() == 1);
    return true;
}

bool NavigateCommand(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    // The current window's top browser navigates synchronously from depth 0.
    h.Navigate(*w, w->browser.Get(), Widen(a[1]), 0);
    return true;
}

bool TypeAddress(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    // AddressBarUrl turns the typed text into the address, while the log shows the text as typed.
    std::string url = AddressBarUrl(a[1]);
    h.Log("address bar: \"%s\"", a[1].c_str());
    h.Navigate(*w, w->browser.Get(), Widen(url), 0);
    return true;
}

// Frames are numbered from 0 in the order of doc->frames() on the top page. The address is
// resolved against the top page's URL, and the navigation starts at depth 1.
bool NavigateFrame(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    long number = Number(a[1]);
    CDocument* doc = w->browser->document();
    if (!doc || number < 0 || static_cast<std::size_t>(number) >= doc->frames().size()) {
        h.Fail("the page has no frame %ld", number);
        return true;
    }
    // The frame is held so it outlives its entry in doc->frames() during the navigation.
    ComPtr<CWebBrowser> frame = doc->frames()[static_cast<std::size_t>(number)].browser;
    h.Navigate(*w, frame.Get(), h.ResolveUrl(doc->url(), a[2]), 1);
    return true;
}

// NewWindow2 is fired directly here. OpenWindow makes the new window current, so current_ is set
// back to the opener afterwards.
bool ScriptOpen(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    h.Log("page script opens a window for %s", a[1].c_str());
    if (h.FireNewWindow2(*w)) {
        h.lastNewWindow_ = "opened " + a[1];
        h.OpenWindow(a[1]);
        h.Log("new window opened (window %d)", h.windows_.back()->number);
        h.current_ = w;
    } else {
        h.lastNewWindow_ = "cancelled " + a[1];
        h.Log("new window cancelled by the add-on");
    }
    return true;
}

// The rectangle is logged with a state suffix; maximized is checked before minimized.
void LogWindowRect(Host& h, HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    h.Log("window now at %ld, %ld, size %ld x %ld%s", r.left, r.top, r.right - r.left,
          r.bottom - r.top,
          IsZoomed(hwnd)   ? " (maximized)"
          : IsIconic(hwnd) ? " (minimized)"
                           : "");
}

// window.moveTo, resizeTo and resizeBy as the browser carries them out: SetWindowPos on the
// top-level window, from the page's thread, with no user input around it.
bool ScriptMoveOrResize(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    long x = Number(a[1]), y = Number(a[2]);
    // a[0] is the command's name, so one handler serves all three script commands.
    bool move = a[0] == "script-move";
    // resize-by turns the deltas into an absolute size from the window's rectangle. For example,
    // 800 x 600 resized by 10, -20 gives 810 x 580.
    if (a[0] == "script-resize-by") {
        RECT r;
        GetWindowRect(w->hwnd, &r);
        h.Log("page script resizes the window by %ld, %ld", x, y);
        x += r.right - r.left;
        y += r.bottom - r.top;
    } else {
        h.Log("page script %s the window to %ld, %ld", move ? "moves" : "resizes", x, y);
    }
    // A move passes x, y with SWP_NOSIZE. A resize passes them as width and height with
    // SWP_NOMOVE. The ignored pair is 0.
    SetWindowPos(w->hwnd, nullptr, move ? x : 0, move ? y : 0, move ? 0 : x, move ? 0 : y,
                 SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : SWP_NOMOVE));
    LogWindowRect(h, w->hwnd);
    return true;
}

// A person drags the caption (moving the window by X, Y) or the bottom-right edge (sizing
// it by W, H), with the messages the system's move loop sends: the window takes the mouse
// capture and hears WM_ENTERSIZEMOVE, moves in a few steps, loses the capture
// (WM_CAPTURECHANGED) when the button is let go, and hears WM_EXITSIZEMOVE.
bool Drag(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    bool caption = a[0] == "drag-caption";
    long dx = Number(a[1]), dy = Number(a[2]);
    h.Log("the user drags the window's %s by %ld, %ld", caption ? "caption" : "edge", dx, dy);
    RECT start;
    GetWindowRect(w->hwnd, &start);
    SetCapture(w->hwnd);
    // SendMessageW is synchronous, so a subclassing procedure handles WM_ENTERSIZEMOVE before the
    // first step.
    SendMessageW(w->hwnd, WM_ENTERSIZEMOVE, 0, 0);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        // Each step is offset from the starting rectangle, not from the previous step, so the last
        // step lands exactly on dx, dy. With dx 10 and four steps, integer division gives 2, 5, 7
        // and 10.
        long ox = dx * i / steps, oy = dy * i / steps;
        if (caption)
            SetWindowPos(w->hwnd, nullptr, start.left + ox, start.top + oy, 0, 0,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
        else
            SetWindowPos(w->hwnd, nullptr, 0, 0, start.right - start.left + ox,
                         start.bottom - start.top + oy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
    // Releasing the capture makes the system send WM_CAPTURECHANGED before WM_EXITSIZEMOVE.
    ReleaseCapture();
    SendMessageW(w->hwnd, WM_EXITSIZEMOVE, 0, 0);
    LogWindowRect(h, w->hwnd);
    return true;
}

// The window menu's (or the caption buttons') maximize, minimize and restore.
bool SystemCommand(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    std::string what = a[1];
    // The word is lowercased, so "Maximize" also works. Any word but maximize or minimize becomes
    // SC_RESTORE.
    for (char& c : what)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    WPARAM command = what == "maximize"   ? SC_MAXIMIZE
                     : what == "minimize" ? SC_MINIMIZE
                                          : SC_RESTORE;
    h.Log("the user chooses %s", what.c_str());
    // WM_SYSCOMMAND goes through whatever procedures an add-on put in front before it reaches
    // DefWindowProcW.
    SendMessageW(w->hwnd, WM_SYSCOMMAND, command, 0);
    LogWindowRect(h, w->hwnd);
    return true;
}

// The first two words are "expect" and "window-rect", so the four numbers start at a[2]. The whole
// window rectangle, frame included, must match exactly.
bool ExpectWindowRect(Host& h, const Words& a) {
    RECT r;
    GetWindowRect(h.Current()->hwnd, &r);
    long x = Number(a[2]), y = Number(a[3]), width = Number(a[4]), height = Number(a[5]);
    if (r.left != x || r.top != y || r.right - r.left != width || r.bottom - r.top != height)
        h.Fail("window is at %ld, %ld, size %ld x %ld; expected %ld, %ld, size %ld x %ld", r.left,
               r.top, r.right - r.left, r.bottom - r.top, x, y, width, height);
    return true;
}

bool ExpectWindowState(Host& h, const Words& a) {
    HWND hwnd = h.Current()->hwnd;
    // Minimized is checked first, and the comparison with the expected word ignores case.
    const char* state = IsIconic(hwnd) ? "minimized" : IsZoomed(hwnd) ? "maximized" : "normal";
    if (_stricmp(state, a[2].c_str()) != 0)
        h.Fail("window is %s, expected %s", state, a[2].c_str());
    return true;
}

// Sends the host's probe message and checks that the host's own window procedure answered
// it, through whatever procedure an add-on put in front, within MS milliseconds.
bool ExpectWindowAnswers(Host& h, const Words& a) {
    HWND hwnd = h.Current()->hwnd;
    // MS defaults to 1000. The send itself gives up after 10 seconds regardless of MS.
    DWORD limit = a.size() > 2 ? static_cast<DWORD>(Number(a[2])) : 1000;
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    DWORD_PTR answer = 0;
    // SendMessageTimeoutW returns zero on timeout or failure. answer equals kProbeAnswer only if
    // the message reached BrowserWindowProc and every procedure in front passed the result back.
    LRESULT sent = SendMessageTimeoutW(hwnd, kProbeMessage, 0, 0, SMTO_NORMAL, 10000, &answer);
    QueryPerformanceCounter(&after);
    // Counter ticks times 1000, divided by the ticks per second, give the milliseconds.
    double ms = static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 /
                static_cast<double>(frequency.QuadPart);
    if (!sent || static_cast<LRESULT>(answer) != kProbeAnswer)
        h.Fail("the window's own procedure did not answer (answer 0x%lx)",
               static_cast<unsigned long>(answer));
    else if (ms > limit)
        h.Fail("the window answered after %.1f ms, more than %lu ms", ms,
               static_cast<unsigned long>(limit));
    return true;
}

bool ToolsMenuCommand(Host& h, const Words& a) {
    h.ToolsMenu(*h.Current(), a[1]);
    return true;
}

bool ExpectWindowCount(Host& h, const Words& a) {
    // Only windows with open set are counted; closed ones stay in windows_.
    long number = Number(a[2]), open = 0;
    for (auto& win : h.windows_)
        open += win->open ? 1 : 0;
    if (open != number)
        h.Fail("expected %ld open windows, there are %ld", number, open);
    return true;
}

bool ExpectNewWindow(Host& h, const Words& a) {
    // The words are "expect opened ADDRESS" or "expect cancelled ADDRESS", so a[1] + " " + a[2]
    // rebuilds the form lastNewWindow_ holds. Only the most recent NewWindow2 outcome is compared.
    if (h.lastNewWindow_ != a[1] + " " + a[2])
        h.Fail("expected the new window %s %s; last new window: %s", a[1].c_str(), a[2].c_str(),
               h.lastNewWindow_.empty() ? "none" : h.lastNewWindow_.c_str());
    return true;
}

bool ExpectLocation(Host& h, const Words& a) {
    std::string location = Narrow(h.Current()->browser->location().c_str());
    if (location != a[2])
        h.Fail("location is %s, expected %s", location.c_str(), a[2].c_str());
    return true;
}

bool ExpectStatus(Host& h, const Words& a) {
    std::string status = Narrow(h.Current()->status.c_str());
    if (status != a[2])
        h.Fail("status text is \"%s\", expected \"%s\"", status.c_str(), a[2].c_str());
    return true;
}

bool ExpectNoNavigate(Host& h, const Words&) {
    // This counts BeforeNavigate2 calls since navigationsMark_; frame and cancelled navigations
    // count too.
    std::size_t begun = h.navigationsBegun_ - h.navigationsMark_;
    if (begun)
        h.Fail("expected no navigation, %u began", static_cast<unsigned>(begun));
    return true;
}

// explorer-hidden-window: the browser's hidden window, which settings changes are sent to.
bool ExplorerHiddenWindow(Host& h, const Words&) {
    // The window is opened once; a repeated command returns without logging.
    if (h.explorerHidden_)
        return true;
    h.explorerHidden_ =
        OpenExplorerHiddenWindow([&h](const std::string& line) { h.Log("%s", line.c_str()); });
    if (!h.explorerHidden_)
        h.Fail("cannot open the browser's hidden window");
    else
        h.Log("the browser's hidden window is open");
    return true;
}

// Every row whose third field is kNeedsWindow has a handler that uses h.Current(); the kAnytime
// handlers do not. Rows sharing a handler are told apart by a[0] or a[1].
const CommandRow kRows[] = {
    {"open-window", "[ADDRESS]", kAnytime, OpenWindowCommand},
    {"open-windows", "N [ADDRESS]", kAnytime, OpenWindows},
    {"window", "N", kAnytime, SwitchWindow},
    {"close-window", "[without-onquit]", kNeedsWindow, CloseWindowCommand},
    {"onquit", "", kNeedsWindow, OnQuit},
    {"navigate", "ADDRESS", kNeedsWindow, NavigateCommand},
    {"type-address", "TEXT", kNeedsWindow, TypeAddress},
    {"navigate-frame", "N ADDRESS", kNeedsWindow, NavigateFrame},
    {"tools-menu", "TEXT", kNeedsWindow, ToolsMenuCommand},
    {"script-open", "ADDRESS", kNeedsWindow, ScriptOpen},
    {"script-move", "X Y", kNeedsWindow, ScriptMoveOrResize},
    {"script-resize", "W H", kNeedsWindow, ScriptMoveOrResize},
    {"script-resize-by", "W H", kNeedsWindow, ScriptMoveOrResize},
    {"drag-caption", "X Y", kNeedsWindow, Drag},
    {"drag-edge", "W H", kNeedsWindow, Drag},
    {"system-command", "maximize|minimize|restore", kNeedsWindow, SystemCommand},
    {"expect window-rect", "X Y W H", kNeedsWindow, ExpectWindowRect},
    {"expect window-state", "normal|maximized|minimized", kNeedsWindow, ExpectWindowState},
    {"expect window-answers", "[MS]", kNeedsWindow, ExpectWindowAnswers},
    {"explorer-hidden-window", "", kAnytime, ExplorerHiddenWindow},
    {"expect window-count", "N", kAnytime, ExpectWindowCount},
    {"expect opened", "ADDRESS", kAnytime, ExpectNewWindow},
    {"expect cancelled", "ADDRESS", kAnytime, ExpectNewWindow},
    {"expect location", "ADDRESS", kNeedsWindow, ExpectLocation},
    {"expect status", "TEXT", kNeedsWindow, ExpectStatus},
    {"expect no-navigate", "", kAnytime, ExpectNoNavigate},
};

} // namespace

// The table of the window and navigation commands.
CommandTable WindowCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

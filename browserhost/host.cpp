#include "host.h"

#include <exdispid.h>
#include <mshtmdid.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvhost {

namespace {

const wchar_t kWindowClass[] = L"QvBrowserHostWindow";
const UINT kNavigateMessage = WM_APP + 1;
const DWORD kDialogPatienceMs = 3000;
const wchar_t kAddOnKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

LRESULT CALLBACK BrowserWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kNavigateMessage) {
        Host::Get().RunQueuedNavigations();
        return 0;
    }
    if (msg == WM_CLOSE)
        return 0; // windows close through the scenario only
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void CALLBACK DialogTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    Host::Get().OnDialogTimer();
}

// A VARIANT owned by its holder.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

bool StartsWithNoCaseW(const std::wstring& text, const wchar_t* prefix) {
    std::size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

bool ParseLong(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && end && *end == '\0';
}

WORD KeyCode(const std::string& name) {
    std::string n = ToUpper(name);
    if (n == "SHIFT")
        return VK_SHIFT;
    if (n == "CTRL" || n == "CONTROL")
        return VK_CONTROL;
    if (n == "ALT")
        return VK_MENU;
    long v = 0;
    if (ParseLong(name, v))
        return static_cast<WORD>(v);
    if (n.size() == 1)
        return static_cast<WORD>(n[0]);
    return 0;
}

void SendKey(WORD vk, bool down) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
}

std::vector<WORD> g_heldKeys;

} // namespace

// Splits "HKCU\\path" or "HKLM\\path" into its root and path; false for anything else.
bool SplitRegistryPath(const std::string& text, HKEY& root, std::string& path) {
    if (text.rfind("HKCU\\", 0) == 0)
        root = HKEY_CURRENT_USER;
    else if (text.rfind("HKLM\\", 0) == 0)
        root = HKEY_LOCAL_MACHINE;
    else
        return false;
    path = text.substr(5);
    return true;
}

// The value NAME under KEY as the transcript shows it: a DWORD in decimal, text as it is,
// "(missing)" when the key or the value does not exist.
std::string RegistryText(const std::string& full, const std::string& name) {
    HKEY root = nullptr, key = nullptr;
    std::string path;
    if (!SplitRegistryPath(full, root, path) ||
        RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(missing)";
    BYTE data[8192] = {};
    DWORD type = 0, size = sizeof(data) - 1;
    LONG r = RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return "(missing)";
    if (type == REG_DWORD && size == sizeof(DWORD))
        return std::to_string(*reinterpret_cast<DWORD*>(data));
    return reinterpret_cast<char*>(data);
}

// A file path with %VARIABLES% of the environment expanded.
std::string ExpandPath(const std::string& path) {
    char expanded[MAX_PATH * 2] = {};
    DWORD n = ExpandEnvironmentStringsA(path.c_str(), expanded, sizeof expanded);
    return n > 0 && n <= sizeof expanded ? std::string(expanded) : path;
}

void ReportUnexpectedCall(const char* what) {
    Host::Get().Fail("unexpected call from the add-on: %s", what);
}

Host& Host::Get() {
    static Host host;
    return host;
}

void Host::Log(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (current_)
        std::printf("  [w%d] %s\n", current_->number, text);
    else
        std::printf("  %s\n", text);
    std::fflush(stdout);
    transcript_.push_back(text);
}

void Host::Fail(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ++failures_;
    if (line_)
        std::printf("FAIL (line %d): %s\n", line_, text);
    else
        std::printf("FAIL: %s\n", text);
    std::fflush(stdout);
}

BrowserWindow* Host::Current() {
    return current_ && current_->open ? current_ : nullptr;
}

// ---- Windows and add-ons ---------------------------------------------------------------

BrowserWindow* Host::OpenWindow(const std::string& url) {
    auto w = std::make_unique<BrowserWindow>();
    w->number = static_cast<int>(windows_.size()) + 1;
    wchar_t title[64];
    wsprintfW(title, L"Browser window %d", w->number);
    w->hwnd = CreateWindowExW(0, kWindowClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 800,
                              600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!w->hwnd) {
        Fail("cannot create a browser window (error %lu)", GetLastError());
        return nullptr;
    }
    w->browser = Adopt(new (std::nothrow) CWebBrowser(w.get(), true));
    if (!w->browser) {
        DestroyWindow(w->hwnd);
        Fail("out of memory");
        return nullptr;
    }
    w->open = true;
    BrowserWindow* raw = w.get();
    windows_.push_back(std::move(w));
    current_ = raw;
    Log("window opened");

    std::vector<ComPtr<IObjectWithSite>> addOns;
    if (createAddOns) {
        createAddOns(addOns);
    } else {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAddOnKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            wchar_t name[64];
            for (DWORD i = 0;; ++i) {
                DWORD len = 64;
                if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    break;
                CLSID clsid;
                if (FAILED(CLSIDFromString(name, &clsid)))
                    continue;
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
    for (auto& addOn : addOns) {
        HRESULT hr = addOn->SetSite(static_cast<IWebBrowser2*>(raw->browser.Get()));
        Log("add-on sited (SetSite 0x%08lx)", hr);
        raw->addOns.push_back(addOn);
    }
    if (addOns.empty())
        Log("no add-ons registered");
    if (!url.empty())
        Navigate(*raw, raw->browser.Get(), Widen(url), 0);
    return raw;
}

void Host::CloseWindow(BrowserWindow& w, bool sendOnQuit) {
    BrowserWindow* previous = current_;
    current_ = &w;
    Log("window closing");
    if (sendOnQuit)
        FireOnQuit(w);
    else
        Log("the window goes without OnQuit");
    for (auto& addOn : w.addOns)
        addOn->SetSite(nullptr);
    w.addOns.clear();
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->target->window() == &w ? pending_.erase(it) : it + 1;
    // A closing browser tears its current pages down: their connections go with them.
    std::size_t left = DisconnectPage(w.browser->document());
    w.browser->DropDocument();
    left += w.browser->events().DisconnectAll();
    if (left)
        Log("note: %u connection(s) still made at close", static_cast<unsigned>(left));
    w.browser.Reset();
    DestroyWindow(w.hwnd);
    w.open = false;
    Log("window closed");
    current_ = previous == &w ? nullptr : previous;
}

// ---- Navigation and events -------------------------------------------------------------

void Host::QueueNavigation(CWebBrowser* target, const std::wstring& url) {
    pending_.push_back({target, url});
    PostMessageW(target->window()->hwnd, kNavigateMessage, 0, 0);
}

void Host::RunQueuedNavigations() {
    if (navigating_)
        return; // picked up when the running navigation is done
    while (!pending_.empty()) {
        Pending p = pending_.front();
        pending_.pop_front();
        BrowserWindow* w = p.target->window();
        if (!w->open)
            continue;
        BrowserWindow* previous = current_;
        current_ = w;
        Navigate(*w, p.target.Get(), p.url, 0);
        current_ = previous;
    }
}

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
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
}

bool Host::FireBeforeNavigate2(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url) {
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
    VARIANT args[7];
    for (VARIANT& a : args)
        VariantInit(&a);
    V_VT(&args[6]) = VT_DISPATCH;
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
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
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

void Host::Navigate(BrowserWindow& w, CWebBrowser* target, const std::wstring& url, int depth) {
    ComPtr<CWebBrowser> hold(target);
    bool wasNavigating = navigating_;
    navigating_ = true;
    if (BeginNavigation(w, target, url, depth))
        CompleteNavigation(w, target);
    navigating_ = wasNavigating;
}

// The first half of a navigation: the old page's onbeforeunload, BeforeNavigate2, the new
// document and NavigateComplete2, then the same for every frame of the new page. As in a
// browser, the frames start loading before any of them completes.
bool Host::BeginNavigation(BrowserWindow& w, CWebBrowser* target, const std::wstring& url,
                           int depth) {
    if (depth > 4) {
        Log("frames nested too deeply; %s not loaded", Narrow(url.c_str()).c_str());
        return false;
    }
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
    if (!FireBeforeNavigate2(w, target, url)) {
        Log("navigation cancelled by the add-on");
        return false;
    }
    if (StartsWithNoCaseW(url, L"javascript:")) {
        Log("script address runs in the page; the page stays");
        return false;
    }
    target->DropDocument();
    std::string address = Narrow(url.c_str());
    std::string html;
    auto page = scenario_ ? scenario_->pages.find(address) : decltype(scenario_->pages.end())();
    if (scenario_ && page != scenario_->pages.end())
        html = page->second;
    else if (!StartsWithNoCaseW(url, L"about:"))
        Log("no page for %s in the scenario: an empty page", address.c_str());
    ComPtr<CDocument> doc = Adopt(new (std::nothrow) CDocument(target, url, ParseHtml(html)));
    if (!doc) {
        Fail("out of memory");
        return false;
    }
    target->SetDocument(doc.Get());
    target->SetLocation(url);
    target->SetReadyState(READYSTATE_LOADING);
    if (target->top()) {
        std::wstring title = L"Browser window " + std::to_wstring(w.number) + L" - " + url;
        SetWindowTextW(w.hwnd, title.c_str());
    }
    FireNavigateComplete2(w, target, url);

    std::vector<Node*> elements;
    CollectElements(doc->root(), elements);
    for (Node* n : elements) {
        if (!n->IsFrame() || doc->browser() != target)
            continue; // the page went away meanwhile
        ComPtr<CWebBrowser> frame = Adopt(new (std::nothrow) CWebBrowser(&w, false));
        if (!frame)
            continue;
        doc->frames().push_back({n, frame});
        const std::string* src = n->Attribute("src");
        BeginNavigation(w, frame.Get(), ResolveUrl(url, src ? *src : "about:blank"), depth + 1);
    }
    return true;
}

// The second half: the frames complete first, then the document itself; a top-level page
// then reports its ready state.
void Host::CompleteNavigation(BrowserWindow& w, CWebBrowser* target) {
    ComPtr<CDocument> doc(target->document());
    if (!doc || doc->complete())
        return;
    std::vector<ComPtr<CWebBrowser>> frames;
    for (auto& f : doc->frames())
        frames.push_back(f.browser);
    for (auto& f : frames)
        CompleteNavigation(w, f.Get());
    if (target->document() != doc.Get())
        return; // replaced meanwhile
    doc->SetComplete(true);
    target->SetReadyState(READYSTATE_COMPLETE);
    FireDocumentComplete(w, target, doc->url());
    if (target->top() && doc->browser()) {
        for (auto& sink : doc->propertyNotify().Snapshot()) {
            ComPtr<IPropertyNotifySink> notify;
            if (SUCCEEDED(sink.As(&notify)))
                notify->OnChanged(DISPID_READYSTATE);
        }
    }
}

bool Host::FirePageEvent(CDocument* doc, Node* node, DISPID id, const wchar_t* type, LONG keyCode,
                         LONG button) {
    ComPtr<CDocument> hold(doc);
    auto* ev = new (std::nothrow) CEventObj(doc, node, type, keyCode, button);
    if (!ev)
        return true;
    std::string detail;
    if (keyCode)
        detail += " key " + std::to_string(keyCode);
    if (button)
        detail += " button " + std::to_string(button);
    const std::string* name = node->Attribute("name");
    Log("page event on%s%s on %s%s", Narrow(type).c_str(), detail.c_str(), node->tag.c_str(),
        name ? (" name=" + *name).c_str() : "");
    VARIANT arg;
    V_VT(&arg) = VT_DISPATCH;
    V_DISPATCH(&arg) = ev;
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    InvokeAll(doc->events(), id, "HTMLDocumentEvents2", &params);
    bool allowed = ev->Allowed();
    ev->Release();
    if (!allowed)
        Log("the add-on cancelled the on%s event", Narrow(type).c_str());
    return allowed;
}

void Host::ScriptError(BrowserWindow& w, const std::string& message) {
    CDocument* doc = w.browser->document();
    if (!doc) {
        Fail("script-error needs a page");
        return;
    }
    Log("script error in the page: %s", message.c_str());
    ComPtr<IOleCommandTarget> target;
    if (doc->uiHandler())
        doc->uiHandler()->QueryInterface(IID_IOleCommandTarget,
                                         reinterpret_cast<void**>(target.GetAddressOf()));
    if (!target)
        target = &w.browser->clientSite();
    Var in, out;
    V_VT(&in.v) = VT_UNKNOWN;
    V_UNKNOWN(&in.v) = static_cast<IHTMLDocument2*>(doc);
    doc->AddRef();
    HRESULT hr = target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR,
                              OLECMDEXECOPT_DODEFAULT, &in.v, &out.v);
    if (SUCCEEDED(hr)) {
        bool keepRunning = V_VT(&out.v) == VT_BOOL && V_BOOL(&out.v) != VARIANT_FALSE;
        Log("script error handled without a dialog; scripts %s",
            keepRunning ? "keep running" : "stop");
        return;
    }
    std::string text = "An error has occurred in the script on this page.\r\n\r\n" + message +
                       "\r\n\r\nDo you want to continue running scripts on this page?";
    MessageBoxA(w.hwnd, text.c_str(), "Script Error", MB_YESNO | MB_ICONWARNING);
}

// The Tools menu: the extension registered with that menu text is created, sited with the
// browser (which answers IServiceProvider) and sent its command, as the browser does.
void Host::ToolsMenu(BrowserWindow& w, const std::string& menuText) {
    const char kExtensions[] = "SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensions, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        Fail("no Tools-menu extensions are registered");
        return;
    }
    std::string clsidText;
    char name[128];
    for (DWORD i = 0; clsidText.empty(); ++i) {
        DWORD len = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        char text[512] = {};
        char clsid[128] = {};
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
    bool known = false;
    for (const CLSID& c : addOnClasses_)
        known = known || IsEqualCLSID(c, clsid);
    if (!known)
        addOnClasses_.push_back(clsid);
    hr = extension->SetSite(static_cast<IWebBrowser2*>(w.browser.Get()));
    Log("Tools-menu extension sited (SetSite 0x%08lx)", hr);
    ComPtr<IOleCommandTarget> target;
    if (FAILED(extension.As(&target))) {
        Fail("the Tools-menu extension has no IOleCommandTarget");
        return;
    }
    hr = target->Exec(nullptr, 0, 0, nullptr, nullptr);
    Log("Tools-menu command answered 0x%08lx", hr);
}

void Host::PumpUntilIdle() {
    for (;;) {
        bool any = false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        RunQueuedNavigations();
        if (!any && pending_.empty())
            return;
    }
}

// ---- Dialogs ---------------------------------------------------------------------------

namespace {

BOOL CALLBACK CollectDialogs(HWND hwnd, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof(cls));
    if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

std::string WindowText(HWND hwnd) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

} // namespace

void Host::OnDialogTimer() {
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    std::vector<HWND> open;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialogs, reinterpret_cast<LPARAM>(&open));
    for (HWND hwnd : open) {
        SeenDialog* seen = nullptr;
        for (SeenDialog& d : dialogs_)
            if (d.hwnd == hwnd && !d.handled)
                seen = &d;
        if (!seen) {
            SeenDialog d;
            d.hwnd = hwnd;
            d.caption = WindowText(hwnd);
            HWND textControl = GetDlgItem(hwnd, 0xFFFF);
            if (textControl)
                d.text = WindowText(textControl);
            d.seenAt = GetTickCount();
            dialogs_.push_back(d);
            seen = &dialogs_.back();
            std::string shown = seen->text;
            for (char& c : shown)
                if (c == '\r' || c == '\n')
                    c = ' ';
            Log("dialog \"%s\" shown%s%s", seen->caption.c_str(), shown.empty() ? "" : ": ",
                shown.c_str());
        }
        for (auto it = dialogActions_.begin(); it != dialogActions_.end() && !seen->handled;) {
            if (it->caption != seen->caption) {
                ++it;
                continue;
            }
            DialogAction a = *it;
            it = dialogActions_.erase(it);
            if (a.verb == "set") {
                Log("dialog \"%s\": control %d set to \"%s\"", a.caption.c_str(), a.control,
                    a.text.c_str());
                if (!SetDlgItemTextA(hwnd, a.control, a.text.c_str()))
                    Fail("dialog \"%s\" has no control %d", a.caption.c_str(), a.control);
            } else if (a.verb == "expect-text") {
                char text[4096] = {};
                GetDlgItemTextA(hwnd, a.control, text, sizeof(text));
                if (a.text != text)
                    Fail("dialog \"%s\" control %d shows \"%s\", expected \"%s\"",
                         a.caption.c_str(), a.control, text, a.text.c_str());
            } else if (a.verb == "press" || a.verb == "type" || a.verb == "select" ||
                       a.verb == "expect-registry") {
                RunDialogStep(hwnd, a);
            } else {
                Log("dialog \"%s\": %s %s", a.caption.c_str(), a.verb.c_str(),
                    a.verb == "click" ? std::to_string(a.control).c_str() : a.text.c_str());
                HWND control = GetDlgItem(hwnd, a.control);
                PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.control, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
                seen->handled = true;
            }
        }
        if (!seen->handled && GetTickCount() - seen->seenAt > kDialogPatienceMs) {
            Fail("dialog \"%s\" was not expected by the scenario; closing it",
                 seen->caption.c_str());
            seen->handled = true;
            PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(hwnd, WM_COMMAND, IDNO, 0);
            PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        }
    }
    busy = false;
}

// ---- End of a run ----------------------------------------------------------------------

void Host::CountConnections(CDocument* doc, std::size_t& docSinks, std::size_t& winSinks,
                            std::size_t& propSinks) {
    if (!doc)
        return;
    docSinks += doc->events().count();
    winSinks += doc->window().events().count();
    propSinks += doc->propertyNotify().count();
    for (auto& f : doc->frames())
        CountConnections(f.browser->document(), docSinks, winSinks, propSinks);
}

std::size_t Host::DisconnectPage(CDocument* doc) {
    if (!doc)
        return 0;
    std::size_t n = doc->events().DisconnectAll() + doc->window().events().DisconnectAll() +
                    doc->propertyNotify().DisconnectAll();
    for (auto& f : doc->frames())
        n += DisconnectPage(f.browser->document());
    return n;
}

void Host::CheckUnload() {
    for (const CLSID& clsid : addOnClasses_) {
        std::wstring key = L"CLSID\\" + Widen(GuidText(clsid)) + L"\\InprocServer32";
        wchar_t path[MAX_PATH] = {};
        LONG size = sizeof(path);
        if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS) {
            Fail("no InprocServer32 for add-on %s", GuidText(clsid).c_str());
            continue;
        }
        HMODULE module = GetModuleHandleW(path);
        if (!module) {
            Log("add-on library %s already unloaded", Narrow(path).c_str());
            continue;
        }
        auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
        if (!canUnload) {
            Fail("add-on library %s exports no DllCanUnloadNow", Narrow(path).c_str());
            continue;
        }
        HRESULT hr = canUnload();
        if (hr == S_OK)
            Log("DllCanUnloadNow of %s: S_OK", Narrow(path).c_str());
        else
            Fail("DllCanUnloadNow of %s: 0x%08lx (the add-on still holds objects)",
                 Narrow(path).c_str(), hr);
    }
    CoFreeUnusedLibraries();
    LONG live = g_liveObjects;
    if (live != 0)
        Fail("%ld browser object(s) are still referenced after every window closed", live);
}

int Host::RunChildHost(const std::string& scenarioPath) {
    std::string path = scenarioPath;
    if (!(path.size() > 1 && (path[1] == ':' || path[0] == '\\' || path[0] == '/')))
        path = scenarioDir_ + path;
    std::string commandLine = "\"" + selfPath_ + "\"";
    for (const CLSID& c : onlyAddOns)
        commandLine += " --only " + GuidText(c);
    commandLine += " \"" + path + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    Log("starting another browser host process: %s", path.c_str());
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        Fail("cannot start %s (error %lu)", selfPath_.c_str(), GetLastError());
        return -1;
    }
    CloseHandle(pi.hThread);
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    Log("the other browser host process exited with %lu", code);
    return static_cast<int>(code);
}

// ---- Running a scenario ----------------------------------------------------------------

int Host::Run(const Scenario& scenario, const std::string& selfPath,
              const std::string& scenarioDir) {
    scenario_ = &scenario;
    selfPath_ = selfPath;
    scenarioDir_ = scenarioDir;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BrowserWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    UINT_PTR timer = SetTimer(nullptr, 0, 40, DialogTimerProc);

    for (const Command& cmd : scenario.commands) {
        line_ = cmd.line;
        std::string echo;
        for (const std::string& w : cmd.words)
            echo += (echo.empty() ? "" : " ") +
                    (w.find(' ') != std::string::npos || w.empty() ? "\"" + w + "\"" : w);
        std::printf("> %s\n", echo.c_str());
        std::fflush(stdout);
        if (!Execute(cmd))
            Fail("cannot run: %s", echo.c_str());
        PumpUntilIdle();
    }
    line_ = 0;
    current_ = nullptr;
    std::printf("> (end of scenario)\n");
    for (auto& w : windows_)
        if (w->open)
            CloseWindow(*w);
    PumpUntilIdle();
    for (WORD vk : g_heldKeys)
        SendKey(vk, false);
    g_heldKeys.clear();
    KillTimer(nullptr, timer);
    for (const DialogAction& act : dialogActions_)
        Fail("line %d: the dialog \"%s\" never appeared", act.line, act.caption.c_str());
    dialogActions_.clear();
    CheckUnload();
    if (failures_)
        std::printf("scenario FAILED (%d failure%s)\n", failures_, failures_ == 1 ? "" : "s");
    else
        std::printf("scenario passed\n");
    std::fflush(stdout);
    scenario_ = nullptr;
    return failures_ ? 1 : 0;
}

bool Host::Locate(const Command& cmd, std::size_t wordIndex, CDocument** doc, Node** node) {
    BrowserWindow* w = Current();
    if (!w || cmd.words.size() <= wordIndex || !w->browser->document())
        return false;
    if (!FindElementIn(w->browser->document(), cmd.words[wordIndex], doc, node)) {
        Fail("no element %s in the page", cmd.words[wordIndex].c_str());
        return false;
    }
    return true;
}

bool Host::FindElementIn(CDocument* doc, const std::string& selector, CDocument** docOut,
                         Node** nodeOut) {
    if (Node* n = FindElement(doc->root(), selector)) {
        *docOut = doc;
        *nodeOut = n;
        return true;
    }
    for (auto& f : doc->frames())
        if (f.browser->document() &&
            FindElementIn(f.browser->document(), selector, docOut, nodeOut))
            return true;
    return false;
}

bool Host::Execute(const Command& cmd) {
    const std::vector<std::string>& a = cmd.words;
    const std::string& verb = a[0];
    std::size_t n = a.size();
    BrowserWindow* w = Current();
    long number = 0;

    if (verb == "expect")
        return Expect(cmd);
    if (verb == "log") {
        Log("%s", n > 1 ? a[1].c_str() : "");
        return true;
    }
    if (verb == "open-window")
        return OpenWindow(n > 1 ? a[1] : std::string()) != nullptr || true;
    if (verb == "open-windows" && n >= 2 && ParseLong(a[1], number)) {
        for (long i = 0; i < number; ++i)
            OpenWindow(n > 2 ? a[2] : std::string());
        return true;
    }
    if (verb == "window" && n == 2 && ParseLong(a[1], number)) {
        if (number < 1 || number > static_cast<long>(windows_.size()) ||
            !windows_[static_cast<std::size_t>(number - 1)]->open) {
            Fail("there is no open window %ld", number);
            return true;
        }
        current_ = windows_[static_cast<std::size_t>(number - 1)].get();
        return true;
    }
    if (verb == "sleep" && n == 2 && ParseLong(a[1], number)) {
        DWORD until = GetTickCount() + static_cast<DWORD>(number);
        while (static_cast<LONG>(until - GetTickCount()) > 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            PumpUntilIdle();
        }
        return true;
    }
    if (verb == "wait-registry" && n == 4) {
        // Another process writes the value: wait for it (at most 30 s), then check it.
        DWORD until = GetTickCount() + 30000;
        while (static_cast<LONG>(until - GetTickCount()) > 0 && RegistryText(a[1], a[2]) != a[3]) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            PumpUntilIdle();
        }
        CheckRegistry(a[1], a[2], a[3]);
        return true;
    }
    if (verb == "on-dialog" && n >= 4) {
        DialogAction act;
        act.caption = a[1];
        act.verb = a[2];
        act.line = cmd.line;
        if ((act.verb == "set" || act.verb == "expect-text") && n == 5 && ParseLong(a[3], number)) {
            act.control = static_cast<int>(number);
            act.text = a[4];
        } else if (act.verb == "click" && n == 4 && ParseLong(a[3], number)) {
            act.control = static_cast<int>(number);
        } else if (ParseDialogStep(cmd, act)) {
        } else if (act.verb == "answer" && n == 4) {
            std::string ans = ToLower(a[3]);
            act.control = ans == "yes"      ? IDYES
                          : ans == "no"     ? IDNO
                          : ans == "ok"     ? IDOK
                          : ans == "cancel" ? IDCANCEL
                                            : 0;
            act.text = ans;
            if (!act.control)
                return false;
        } else {
            return false;
        }
        dialogActions_.push_back(act);
        return true;
    }
    if (verb == "hold-key" || verb == "release-key") {
        WORD vk = n == 2 ? KeyCode(a[1]) : 0;
        if (!vk)
            return false;
        SendKey(vk, verb == "hold-key");
        if (verb == "hold-key")
            g_heldKeys.push_back(vk);
        else
            for (auto it = g_heldKeys.begin(); it != g_heldKeys.end(); ++it)
                if (*it == vk) {
                    g_heldKeys.erase(it);
                    break;
                }
        Log("key %u %s", vk, verb == "hold-key" ? "held down" : "released");
        return true;
    }
    if (verb == "set-registry" && n == 5) {
        HKEY root = nullptr, key = nullptr;
        std::string path;
        if (!SplitRegistryPath(a[1], root, path) || (a[3] != "dword" && a[3] != "text"))
            return false;
        long value = 0;
        if (a[3] == "dword" && !ParseLong(a[4], value))
            return false;
        if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            Fail("cannot create registry key %s", a[1].c_str());
            return true;
        }
        DWORD dword = static_cast<DWORD>(value);
        if (a[3] == "dword")
            RegSetValueExA(key, a[2].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                           sizeof dword);
        else
            RegSetValueExA(key, a[2].c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(a[4].c_str()),
                           static_cast<DWORD>(a[4].size() + 1));
        RegCloseKey(key);
        Log("registry %s %s set to %s", a[1].c_str(), a[2].c_str(), a[4].c_str());
        return true;
    }
    if (verb == "write-file" && n == 3) {
        std::string path = ExpandPath(a[1]);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file == INVALID_HANDLE_VALUE ||
            !WriteFile(file, a[2].data(), static_cast<DWORD>(a[2].size()), &written, nullptr))
            Fail("cannot write %s", path.c_str());
        else
            Log("wrote %s", path.c_str());
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return true;
    }
    if (verb == "delete-file" && n == 2) {
        std::string path = ExpandPath(a[1]);
        DeleteFileA(path.c_str());
        Log("deleted %s", path.c_str());
        return true;
    }
    if (verb == "registry-delete")
        return RegistryDelete(cmd);
    if (verb == "run-host" && n == 2) {
        int code = RunChildHost(a[1]);
        if (code != 0)
            Fail("the other browser host process failed (exit code %d)", code);
        return true;
    }
    if (!w) {
        Fail("%s needs an open window", verb.c_str());
        return true;
    }
    if (verb == "onquit" && n == 1) {
        FireOnQuit(*w); // the window stays: what the page does afterwards still reaches it
        return true;
    }
    if (verb == "close-window" && (n == 1 || (n == 2 && a[1] == "without-onquit"))) {
        CloseWindow(*w, n == 1);
        return true;
    }
    if (verb == "navigate" && n == 2) {
        Navigate(*w, w->browser.Get(), Widen(a[1]), 0);
        return true;
    }
    if (verb == "type-address" && n == 2) {
        std::string url = AddressBarUrl(a[1]);
        Log("address bar: \"%s\"", a[1].c_str());
        Navigate(*w, w->browser.Get(), Widen(url), 0);
        return true;
    }
    if (verb == "navigate-frame" && n == 3 && ParseLong(a[1], number)) {
        CDocument* doc = w->browser->document();
        if (!doc || number < 0 || static_cast<std::size_t>(number) >= doc->frames().size()) {
            Fail("the page has no frame %ld", number);
            return true;
        }
        ComPtr<CWebBrowser> frame = doc->frames()[static_cast<std::size_t>(number)].browser;
        Navigate(*w, frame.Get(), ResolveUrl(doc->url(), a[2]), 1);
        return true;
    }
    if (verb == "script-open" && n == 2) {
        Log("page script opens a window for %s", a[1].c_str());
        if (FireNewWindow2(*w)) {
            lastNewWindow_ = "opened " + a[1];
            BrowserWindow* opener = w;
            OpenWindow(a[1]);
            Log("new window opened (window %d)", windows_.back()->number);
            current_ = opener;
        } else {
            lastNewWindow_ = "cancelled " + a[1];
            Log("new window cancelled by the add-on");
        }
        return true;
    }
    if (verb == "tools-menu" && n == 2) {
        ToolsMenu(*w, a[1]);
        return true;
    }
    if (verb == "script-error" && n == 2) {
        ScriptError(*w, a[1]);
        return true;
    }
    if ((verb == "script-move" || verb == "script-resize") && n == 3) {
        long x = 0, y = 0;
        if (!ParseLong(a[1], x) || !ParseLong(a[2], y))
            return false;
        bool move = verb == "script-move";
        Log("page script %s the window to %ld, %ld", move ? "moves" : "resizes", x, y);
        SetWindowPos(w->hwnd, nullptr, move ? x : 0, move ? y : 0, move ? 0 : x, move ? 0 : y,
                     SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : SWP_NOMOVE));
        RECT r;
        GetWindowRect(w->hwnd, &r);
        Log("window now at %ld, %ld, size %ld x %ld", r.left, r.top, r.right - r.left,
            r.bottom - r.top);
        return true;
    }

    // User actions on elements.
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (verb == "focus" || verb == "blur" || verb == "dblclick" || verb == "click" ||
        verb == "follow-link" || verb == "keypress" || verb == "type" || verb == "mousedown") {
        if (!Locate(cmd, 1, &doc, &node))
            return n >= 2;
    }
    if (verb == "focus" && n == 2) {
        FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSIN, L"focusin", 0, 0);
        return true;
    }
    if (verb == "blur" && n == 2) {
        FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSOUT, L"focusout", 0, 0);
        return true;
    }
    if (verb == "dblclick" && n == 2) {
        FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONDBLCLICK, L"dblclick", 0, 1);
        return true;
    }
    if (verb == "mousedown" && n == 3 && ParseLong(a[2], number)) {
        FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN, L"mousedown", 0, number);
        return true;
    }
    if ((verb == "keypress" && n == 3 && ParseLong(a[2], number)) || (verb == "type" && n == 3)) {
        std::string keys = verb == "type" ? a[2] : std::string(1, static_cast<char>(number));
        ComPtr<CDocument> hold(doc);
        for (char c : keys) {
            LONG code = static_cast<unsigned char>(c);
            if (FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONKEYPRESS, L"keypress", code,
                              0) &&
                node->tag == "INPUT" && code != 13) {
                const std::string* v = node->Attribute("value");
                node->SetAttribute("value", (v ? *v : std::string()) + c);
            }
        }
        return true;
    }
    if ((verb == "click" || verb == "follow-link") && n == 2) {
        ComPtr<CDocument> hold(doc);
        if (verb == "follow-link")
            FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN, L"mousedown", 0, 1);
        bool allowed = FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONCLICK, L"click", 0, 1);
        const std::string* type = node->Attribute("type");
        if (allowed && node->tag == "INPUT" && type && ToUpper(*type) == "SUBMIT")
            Log("form submitted");
        const std::string* href = node->Attribute("href");
        if (verb == "follow-link" && allowed && href && doc->browser()) {
            ComPtr<CWebBrowser> frame(doc->browser());
            Navigate(*w, frame.Get(), ResolveUrl(doc->url(), *href), frame->top() ? 0 : 1);
        }
        return true;
    }
    return false;
}

bool Host::Expect(const Command& cmd) {
    const std::vector<std::string>& a = cmd.words;
    std::size_t n = a.size();
    if (n < 2)
        return false;
    const std::string& what = a[1];
    BrowserWindow* w = Current();
    long number = 0;

    if (what == "window-count" && n == 3 && ParseLong(a[2], number)) {
        long open = 0;
        for (auto& win : windows_)
            open += win->open ? 1 : 0;
        if (open != number)
            Fail("expected %ld open windows, there are %ld", number, open);
        return true;
    }
    if ((what == "opened" || what == "cancelled") && n == 3) {
        if (lastNewWindow_ != what + " " + a[2])
            Fail("expected the new window %s %s; last new window: %s", what.c_str(), a[2].c_str(),
                 lastNewWindow_.empty() ? "none" : lastNewWindow_.c_str());
        return true;
    }
    if (what == "dialog" && (n == 3 || n == 4)) {
        for (const SeenDialog& d : dialogs_)
            if (d.caption == a[2] && (n == 3 || d.text.find(a[3]) != std::string::npos))
                return true;
        Fail("expected a dialog \"%s\"%s%s", a[2].c_str(), n == 4 ? " saying " : "",
             n == 4 ? a[3].c_str() : "");
        return true;
    }
    if (what == "dialogs" && n == 3 && ParseLong(a[2], number)) {
        if (static_cast<long>(dialogs_.size()) != number)
            Fail("expected %ld dialogs so far, %u were shown", number,
                 static_cast<unsigned>(dialogs_.size()));
        return true;
    }
    if (what == "log" && n == 3) {
        for (std::size_t i = mark_; i < transcript_.size(); ++i)
            if (transcript_[i].find(a[2]) != std::string::npos) {
                mark_ = i + 1;
                return true;
            }
        Fail("expected the transcript to go on with \"%s\"", a[2].c_str());
        return true;
    }
    if (what == "shared-memory" && n == 4) {
        // The text of a named shared memory section, up to its first zero byte or its end.
        std::string text = "(missing)";
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, a[2].c_str());
        if (mapping) {
            MEMORY_BASIC_INFORMATION info = {};
            const char* view =
                static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
            if (view && VirtualQuery(view, &info, sizeof info)) {
                std::size_t size = info.RegionSize;
                std::size_t length = 0;
                while (length < size && view[length])
                    ++length;
                text.assign(view, length);
            }
            if (view)
                UnmapViewOfFile(view);
            CloseHandle(mapping);
        }
        if (text != a[3])
            Fail("shared memory %s holds \"%s\", expected \"%s\"", a[2].c_str(), text.c_str(),
                 a[3].c_str());
        return true;
    }
    if (what == "registry" && n == 5) {
        if (a[2].rfind("HKLM\\", 0) != 0 && a[2].rfind("HKCU\\", 0) != 0)
            return false;
        CheckRegistry(a[2], a[3], a[4]);
        return true;
    }
    if (!w) {
        Fail("expect %s needs an open window", what.c_str());
        return true;
    }
    if (what == "status" && n == 3) {
        std::string status = Narrow(w->status.c_str());
        if (status != a[2])
            Fail("status text is \"%s\", expected \"%s\"", status.c_str(), a[2].c_str());
        return true;
    }
    if (what == "location" && n == 3) {
        std::string location = Narrow(w->browser->location().c_str());
        if (location != a[2])
            Fail("location is %s, expected %s", location.c_str(), a[2].c_str());
        return true;
    }
    if (what == "connections" && n == 4 && ParseLong(a[3], number)) {
        std::size_t docs = 0, wins = 0, props = 0;
        CountConnections(w->browser->document(), docs, wins, props);
        std::size_t have = a[2] == "browser"    ? w->browser->events().count()
                           : a[2] == "document" ? docs
                           : a[2] == "window"   ? wins
                           : a[2] == "property" ? props
                                                : static_cast<std::size_t>(-1);
        if (have == static_cast<std::size_t>(-1))
            return false;
        if (static_cast<long>(have) != number)
            Fail("%u %s connection(s), expected %ld", static_cast<unsigned>(have), a[2].c_str(),
                 number);
        return true;
    }
    if (what == "ui-handler" && n == 3) {
        CDocument* doc = w->browser->document();
        bool installed = doc && doc->uiHandler();
        if (installed != (a[2] == "yes"))
            Fail("the page's UI handler is %sinstalled", installed ? "" : "not ");
        return true;
    }
    if (what == "flag" && n == 4 && ParseLong(a[3], number)) {
        if (!flagProbe) {
            Fail("this host cannot read add-on flags");
            return true;
        }
        for (auto& addOn : w->addOns) {
            long value = 0;
            if (flagProbe(addOn.Get(), a[2], &value)) {
                if (value != number)
                    Fail("flag %s is %ld, expected %ld", a[2].c_str(), value, number);
                return true;
            }
        }
        Fail("no add-on has a flag %s", a[2].c_str());
        return true;
    }
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if ((what == "value" && n == 4) || ((what == "hidden" || what == "visible") && n == 3)) {
        if (!Locate(cmd, 2, &doc, &node))
            return true;
        if (what == "value") {
            const std::string* v = node->Attribute("value");
            std::string value = v ? *v : std::string();
            if (value != a[3])
                Fail("%s holds \"%s\", expected \"%s\"", a[2].c_str(), value.c_str(), a[3].c_str());
        } else {
            bool hidden = ToLower(node->visibility) == "hidden" && node->pixelWidth == 0 &&
                          node->pixelHeight == 0;
            if (hidden != (what == "hidden"))
                Fail("%s is %s", a[2].c_str(), hidden ? "hidden" : "not hidden");
        }
        return true;
    }
    return false;
}

// ---- Registry and dialog steps ---------------------------------------------------------

void Host::CheckRegistry(const std::string& full, const std::string& name,
                         const std::string& want) {
    HKEY root = nullptr;
    std::string path;
    if (!SplitRegistryPath(full, root, path)) {
        Fail("registry key %s is not under HKCU or HKLM", full.c_str());
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        Fail("registry key %s is missing", full.c_str());
        return;
    }
    BYTE data[8192] = {};
    DWORD type = 0, size = sizeof(data) - 1;
    LONG r = RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    std::string value;
    if (r != ERROR_SUCCESS)
        value = "(missing)";
    else if (type == REG_DWORD)
        value = std::to_string(*reinterpret_cast<DWORD*>(data));
    else
        value = reinterpret_cast<char*>(data);
    if (value != want)
        Fail("registry %s %s is %s, expected %s", full.c_str(), name.c_str(), value.c_str(),
             want.c_str());
}

// registry-delete KEY [NAME]: removes a key with everything under it, or one value.
bool Host::RegistryDelete(const Command& cmd) {
    const std::vector<std::string>& a = cmd.words;
    HKEY root = nullptr;
    std::string path;
    if ((a.size() != 2 && a.size() != 3) || !SplitRegistryPath(a[1], root, path))
        return false;
    if (a.size() == 2) {
        RegDeleteTreeA(root, path.c_str());
        RegDeleteKeyA(root, path.c_str());
        Log("registry key %s deleted", a[1].c_str());
        return true;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, a[2].c_str());
        RegCloseKey(key);
    }
    Log("registry value %s %s deleted", a[1].c_str(), a[2].c_str());
    return true;
}

// The dialog steps that leave the dialog's turn open: press, type, select, expect-registry.
bool Host::ParseDialogStep(const Command& cmd, DialogAction& act) {
    const std::vector<std::string>& a = cmd.words;
    const std::size_t n = a.size();
    long number = 0;
    if (act.verb == "expect-registry" && n == 6) {
        act.registry.assign(a.begin() + 3, a.end());
        return true;
    }
    if ((act.verb != "press" && act.verb != "type" && act.verb != "select") ||
        !ParseLong(a[3], number))
        return false;
    act.control = static_cast<int>(number);
    if (act.verb == "press")
        return n == 4;
    if (n != 5)
        return false;
    act.text = a[4];
    return act.verb == "type" || ParseLong(a[4], number);
}

void Host::RunDialogStep(HWND hwnd, const DialogAction& a) {
    if (a.verb == "expect-registry") {
        CheckRegistry(a.registry[0], a.registry[1], a.registry[2]);
        return;
    }
    HWND control = GetDlgItem(hwnd, a.control);
    if (!control) {
        Fail("dialog \"%s\" has no control %d", a.caption.c_str(), a.control);
        return;
    }
    if (a.verb == "press") {
        // As the mouse does: a radio button or check box changes its check, then the
        // dialog hears of the click.
        Log("dialog \"%s\": press %d", a.caption.c_str(), a.control);
        SendMessageW(control, BM_CLICK, 0, 0);
    } else if (a.verb == "type") {
        // One character at a time, as the keyboard delivers them to the focused control.
        Log("dialog \"%s\": type \"%s\" into control %d", a.caption.c_str(), a.text.c_str(),
            a.control);
        for (char c : a.text)
            SendMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 0);
    } else if (a.verb == "select") {
        long index = 0;
        ParseLong(a.text, index);
        Log("dialog \"%s\": select entry %ld of control %d", a.caption.c_str(), index, a.control);
        if (SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) {
            Fail("dialog \"%s\" control %d has no entry %ld", a.caption.c_str(), a.control, index);
            return;
        }
        // A pick from the dropped list: the selection changes, then the pick is confirmed.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.control, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control));
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.control, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(control));
    }
}

} // namespace qvhost

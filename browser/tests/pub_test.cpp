// CPub inside the browser host, in this process, so the scenarios can read its flags.
#include "contextmenu.h"
#include "loudbases.h"
#include "pubdomextender.h"
#include "pubinhost.h"
#include "settingsstore.h"
#include "toolsmenu.h"
#include "windoweventhandler.h"

#include <cstdlib>

#include <string>

using Microsoft::WRL::ComPtr;
using namespace qv;

using namespace qv::testing_support;

namespace {

// Three pages. The top one holds a linked image and an iframe, then come the frame page and the
// link target. The top page thus has two frames, matching frameSinks 2 there and 1 on the next
// page, which has no iframe.
const char kPages[] = R"SCN(
page http://flags.example.com/
<a id=link href="/next"><img id=pic src=p.gif width=20 height=20></a>
<iframe src="/frame"></iframe>
end
page http://flags.example.com/frame
<p>frame</p>
end
page http://flags.example.com/next
<p>next</p>
end
)SCN";

} // namespace

TEST_F(PubInHost, FlagsFollowTheNavigationCycle) {
    // Walks one window through a load, script navigations, mouse presses and a link. A javascript:
    // address in any letter case sets userGesture, and the first script-open made under it opens
    // its window and leaves userGesture at 0, while popupBlockArmed stays 1. A button down on the
    // image sets userGesture, and its release clears it. Following the link drops the iframe
    // (frameSinks 1) and sets unloadSeen.
    std::string scenario = std::string(kPages) + R"SCN(
open-window http://flags.example.com/
expect flag documentReady 1
expect flag popupBlockArmed 1
expect flag userGesture 0
expect flag frameSinks 2
expect flag registered 1
expect flag hooked 1
expect flag subclassed 1
expect flag gdiplus 0
expect flag external 1
navigate "jAvAsCrIpT:open('x')"
expect flag userGesture 1
expect flag frameSinks 2
script-open http://popup.example.com/
expect opened http://popup.example.com/
window 1
expect flag userGesture 0
expect flag popupBlockArmed 1
navigate "JAVASCRIPT:void(0)"
expect flag userGesture 1
script-open http://popup.example.com/
window 1
mousedown #pic 1
expect flag userGesture 1
mousedown #pic 0
expect flag userGesture 0
follow-link #link
expect flag userGesture 0
expect flag frameSinks 1
expect flag unloadSeen 1
)SCN";
    EXPECT_TRUE(Run(scenario.c_str()));
}

TEST_F(PubInHost, AddressesLongerThanTheBufferAreCutNotLost) {
    // Both addresses are 3000 characters past their prefix. The javascript: one must still set
    // userGesture without replacing the page (frameSinks 2). The long http one must still count as
    // a navigation that drops the iframe (frameSinks 1).
    std::string scenario = std::string(kPages) + "open-window http://flags.example.com/\n" +
                           "navigate \"JavaScript:" + std::string(3000, 'x') + "\"\n" +
                           "expect flag userGesture 1\nexpect flag frameSinks 2\n" +
                           "navigate \"http://flags.example.com/" + std::string(3000, 'y') +
                           "\"\nexpect flag frameSinks 1\n";
    EXPECT_TRUE(Run(scenario.c_str()));
}

TEST_F(PubInHost, SubframeBeforeTopFrameAndFrameNavigation) {
    // After frame 0 navigates on its own, one document connection and one window connection
    // remain. Navigating the top frame back to the first page gives two document connections and
    // two frame sinks again.
    std::string scenario = std::string(kPages) + R"SCN(
open-window http://flags.example.com/
expect connections document 2
expect connections property 1
navigate-frame 0 http://flags.example.com/next
expect flag frameSinks 1
expect connections document 1
expect connections window 1
expect connections property 1
navigate http://flags.example.com/
expect flag frameSinks 2
expect connections document 2
)SCN";
    EXPECT_TRUE(Run(scenario.c_str()));
}

TEST_F(PubInHost, OnQuitUndoesEverything) {
    // After OnQuit the window's entry is gone and its hook removed; the host's end-of-run
    // check finds no connection and no live object.
    std::string scenario = std::string(kPages) + R"SCN(
open-window http://flags.example.com/
close-window
)SCN";
    // The shared window count is compared before and after, so the window that open-window
    // registered must be gone again.
    long before = BrowserWindowCount(Settings());
    EXPECT_TRUE(Run(scenario.c_str()));
    EXPECT_EQ(static_cast<long>(BrowserWindowCount(Settings())), before);
}

TEST_F(PubInHost, FinalReleaseWithoutOnQuitLeavesNoEntryOrSink) {
    // The browser goes away without OnQuit: when it drops its connections, the last release
    // of CPub takes its table entry away and disconnects the frame sinks still made.
    std::string scenario = std::string(kPages) + R"SCN(
open-window http://flags.example.com/
expect flag registered 1
close-window without-onquit
)SCN";
    long before = BrowserWindowCount(Settings());
    EXPECT_TRUE(Run(scenario.c_str()));
    EXPECT_EQ(static_cast<long>(BrowserWindowCount(Settings())), before);
}

// Sited with something that is not a browser: no registration, no events; OnQuit then
// removes nothing and leaves the hook, which the final release takes away.
TEST(PubWithoutBrowser, OnQuitUnregistersNothing) {
    PrepareProcess();
    ComPtr<IObjectWithSite> pub;
    ASSERT_HRESULT_SUCCEEDED(
        CPub::CreateInstance(IID_IObjectWithSite, reinterpret_cast<void**>(pub.GetAddressOf())));
    auto* object = static_cast<CPub*>(pub.Get());
    ComPtr<IUnknown> notBrowser;
    ASSERT_HRESULT_SUCCEEDED(
        CreateBindCtx(0, reinterpret_cast<IBindCtx**>(notBrowser.GetAddressOf())));
    long before = BrowserWindowCount(Settings());
    // SetSite succeeds although the site is no browser. browser stays null and no event cookie is
    // taken, but the keyboard hook is already set.
    EXPECT_EQ(pub->SetSite(notBrowser.Get()), S_OK);
    EXPECT_EQ(object->browser, nullptr);
    EXPECT_NE(object->keyboardHook, nullptr);
    EXPECT_EQ(object->browserEventsCookie, 0u);

    ComPtr<IDispatch> events;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&events));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // DISPID 253 with empty parameters is the call that sets quitting to 1.
    EXPECT_EQ(events->Invoke(253, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(object->quitting, 1);
    EXPECT_NE(object->keyboardHook, nullptr) << "not registered, so not unhooked at OnQuit";
    EXPECT_EQ(static_cast<long>(BrowserWindowCount(Settings())), before);
    // The same DISPID with null parameters fails with E_INVALIDARG. An unknown DISPID with
    // parameters is accepted with S_OK.
    EXPECT_EQ(events->Invoke(253, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(events->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);

    ComPtr<IUnknown> site;
    EXPECT_HRESULT_SUCCEEDED(
        pub->GetSite(IID_IUnknown, reinterpret_cast<void**>(site.GetAddressOf())));
    EXPECT_EQ(pub->GetSite(IID_IUnknown, nullptr), E_POINTER);
    // The handle is copied before the last release, so the test can check afterwards that
    // UnhookWindowsHookEx finds nothing left to remove.
    HHOOK hook = object->keyboardHook;
    events.Reset();
    site.Reset();
    // events held the other reference to the object, so this is the final release.
    pub.Reset();
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the final release removes the hook";
    notBrowser.Reset();
    // With every reference gone, including the site, the module lock count must be back at zero.
    EXPECT_EQ(ModuleLockCount(), 0);
}

TEST(WindowEventHandler, InvokeChecksItsArgumentsAndLeavesEveryEventUnhandled) {
    PrepareProcess();
    ComPtr<IWindowEventHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(CWindowEventHandler::CreateInstance(
        IID_IWindowEventHandler, reinterpret_cast<void**>(handler.GetAddressOf())));
    long unloadSeen = 0;
    // The handler sets this long when event 1017 arrives with valid arguments.
    static_cast<CWindowEventHandler*>(handler.Get())->SetUnloadFlag(&unloadSeen);
    ComPtr<IDispatch> sink;
    ASSERT_HRESULT_SUCCEEDED(handler.As(&sink));

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    struct {
        DISPID id;
        DISPPARAMS* params;
        VARIANT* result;
        HRESULT want;
        long unloadSeenAfter;
    } const cases[] = {
        {1017, nullptr, &result, E_INVALIDARG, 0},
        {1017, nullptr, nullptr, E_INVALIDARG, 0}, // the arguments are checked first
        {1017, &none, nullptr, E_POINTER, 0},
        {1003, &none, &result, DISP_E_MEMBERNOTFOUND, 0}, // onload: only noted as unhandled
        {1017, &none, &result, DISP_E_MEMBERNOTFOUND, 1}, // onbeforeunload
        {1017, &none, &result, DISP_E_MEMBERNOTFOUND, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " params " << (c.params != nullptr) << " result "
                                        << (c.result != nullptr));
        EXPECT_EQ(c.want, sink->Invoke(c.id, IID_NULL, 0, DISPATCH_METHOD, c.params, c.result,
                                       nullptr, nullptr));
        EXPECT_EQ(c.unloadSeenAfter, unloadSeen);
    }
    // No row writes a value into result, so it ends VT_EMPTY.
    EXPECT_EQ(VT_EMPTY, V_VT(&result));
    sink.Reset();
    handler.Reset();
    EXPECT_EQ(ModuleLockCount(), 0);
}

TEST(PubInterfaces, ErrorInfoOnlyForIPubAndScriptErrorsAnswered) {
    PrepareProcess();
    ComPtr<IObjectWithSite> pub;
    ASSERT_HRESULT_SUCCEEDED(
        CPub::CreateInstance(IID_IObjectWithSite, reinterpret_cast<void**>(pub.GetAddressOf())));
    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&errorInfo));
    // ISupportErrorInfo answers S_OK only for IID_IPub. IDocHostUIHandler, which the object also
    // has, gets S_FALSE.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IPub), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDocHostUIHandler), S_FALSE);

    ComPtr<IOleCommandTarget> target;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&target));
    VARIANT out;
    VariantInit(&out);
    GUID anyGroup = IID_IPub;
    // OLECMDID_SHOWSCRIPTERROR must come back S_OK, with out set to VT_BOOL VARIANT_TRUE.
    EXPECT_EQ(target->Exec(&anyGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
    EXPECT_EQ(V_VT(&out), VT_BOOL);
    EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);

    ComPtr<IDocHostUIHandler> ui;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&ui));
    // Without the browser's own handler, the listed defaults.
    struct {
        // Each call runs while the array is built, in the listed order, and is compared
        // afterwards.
        HRESULT got, want;
        const char* what;
    } cases[] = {
        {ui->GetHostInfo(nullptr), S_OK, "GetHostInfo"},
        {ui->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE, "ShowUI"},
        {ui->HideUI(), S_OK, "HideUI"},
        {ui->UpdateUI(), S_OK, "UpdateUI"},
        {ui->EnableModeless(TRUE), S_OK, "EnableModeless"},
        {ui->OnDocWindowActivate(TRUE), S_OK, "OnDocWindowActivate"},
        {ui->OnFrameWindowActivate(TRUE), S_OK, "OnFrameWindowActivate"},
        {ui->ResizeBorder(nullptr, nullptr, TRUE), S_OK, "ResizeBorder"},
        {ui->TranslateAccelerator(nullptr, nullptr, 0), E_NOTIMPL, "TranslateAccelerator"},
        {ui->GetOptionKeyPath(nullptr, 0), E_FAIL, "GetOptionKeyPath"},
        {ui->GetDropTarget(nullptr, nullptr), S_OK, "GetDropTarget"},
        {ui->TranslateUrl(0, nullptr, nullptr), S_FALSE, "TranslateUrl"},
        {ui->FilterDataObject(nullptr, nullptr), S_FALSE, "FilterDataObject"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    ComPtr<IProvideClassInfo> classInfo;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&classInfo));
    ComPtr<ITypeInfo> info;
    ASSERT_HRESULT_SUCCEEDED(classInfo->GetClassInfo(&info));
    TYPEATTR* attr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
    // The class info must describe the CPub coclass itself.
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Pub));
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // The attributes are handed back to the type info that gave them.
    info->ReleaseTypeAttr(attr);

    // external starts non-null so the test can see GetExternal write null while it returns
    // S_FALSE.
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(ui->GetExternal(&external), S_FALSE);
    EXPECT_EQ(external, nullptr);
}

// The menu's commands for the options sheet and the animation hiding, watched through the
// transcript: each asks for its own page or flags.
TEST_F(PubInHost, ContextMenuCommandsAskForTheirPageOrFlags) {
    ContextMenuActions saved = MenuActions();
    // Both menu actions are replaced by loggers and put back from saved at the end, so each
    // command shows up in the host log instead of opening a sheet.
    MenuActions().showOptions = [](CPub&, int page) {
        qvhost::Host::Get().Log("ShowOptions(%d)", page);
    };
    MenuActions().hideAnimations = [](CPub&, int flags) {
        qvhost::Host::Get().Log("HideAnimations(%d)", flags);
    };
    // Set before the window opens, so the right-clicks below show the menu with these commands.
    Settings().addToContextMenu = 1;
    // Each on-menu line picks the item for the next right-click. Hide Animated Images asks for
    // flags 3, and Options, White List, History and About ask for pages 0, 3, 4 and 5. 2137,
    // chosen over the link, reaches the document window as WM_COMMAND and opens the link's target.
    std::string scenario = std::string(kPages) + R"SCN(
open-window http://flags.example.com/
on-menu choose "Hide Animated Images"
right-click #pic 1
expect log "HideAnimations(3)"
on-menu choose Options
right-click #pic 1
expect log "ShowOptions(0)"
on-menu choose "White List"
right-click #pic 1
expect log "ShowOptions(3)"
on-menu choose History
right-click #pic 1
expect log "ShowOptions(4)"
on-menu choose About
right-click #pic 1
expect log "ShowOptions(5)"
on-menu choose 2137
right-click #link 5
expect log "document window: WM_COMMAND 2137"
expect opened http://flags.example.com/next
)SCN";
    EXPECT_TRUE(Run(scenario.c_str()));
    // EXPECT_TRUE does not leave the test early, so this always runs, and later tests in the
    // process get the real actions.
    MenuActions() = saved;
}

// The Tools-menu object answers as a menu-less dual interface, keeps no site, and does
// nothing when its site leads to no page.
TEST(ToolsMenu, AnswersWithoutMembersAndIgnoresAnUnusableSite) {
    PrepareProcess();
    ComPtr<IOleCommandTarget> menu;
    ASSERT_HRESULT_SUCCEEDED(CToolsMenu::CreateInstance(IID_PPV_ARGS(&menu)));
    ComPtr<IUnknown> unknown;
    ASSERT_HRESULT_SUCCEEDED(menu.As(&unknown));
    ComPtr<IObjectWithSite> objectWithSite;
    ASSERT_HRESULT_SUCCEEDED(menu.As(&objectWithSite));
    // The IUnknown from QueryInterface must be the very pointer of the IObjectWithSite interface.
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(objectWithSite.Get()));

    // A site without any service: nothing found, nothing to run.
    EXPECT_EQ(objectWithSite->SetSite(menu.Get()), S_OK);
    EXPECT_EQ(objectWithSite->SetSite(nullptr), S_OK);
    // site starts non-null so the test can see GetSite clear it while failing.
    void* site = reinterpret_cast<void*>(1);
    EXPECT_EQ(objectWithSite->GetSite(IID_IUnknown, &site), E_FAIL);
    EXPECT_EQ(site, nullptr);
    EXPECT_EQ(objectWithSite->GetSite(IID_IUnknown, nullptr), E_POINTER);
    // With no page found, Exec and QueryStatus accept even all-null arguments and return S_OK.
    EXPECT_EQ(menu->Exec(nullptr, 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(menu->QueryStatus(nullptr, 0, nullptr, nullptr), S_OK);

    ComPtr<IDispatch> dispatch;
    ASSERT_HRESULT_SUCCEEDED(menu.As(&dispatch));
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(dispatch->GetTypeInfoCount(nullptr), E_POINTER);
    ComPtr<ITypeInfo> info;
    // There is one type info, index 0, so index 1 is out of range.
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    OLECHAR nameText[] = L"EditOptions";
    LPOLESTR names[] = {nameText};
    DISPID id = 0;
    // Unlike window.external, this dispatch interface knows no names at all.
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    VARIANT arg, result;
    VariantInit(&arg);
    // result starts as VT_I4. Only the third call, past the parameter checks, clears it to
    // VT_EMPTY.
    V_VT(&result) = VT_I4;
    DISPPARAMS none = {nullptr, nullptr, 0, 0}, one = {&arg, nullptr, 1, 0};
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
              DISP_E_BADVARTYPE);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);

    ComPtr<IProvideClassInfo> classInfo;
    ASSERT_HRESULT_SUCCEEDED(menu.As(&classInfo));
    ASSERT_HRESULT_SUCCEEDED(classInfo->GetClassInfo(&info));
    TYPEATTR* attr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_ToolsMenu));
    info->ReleaseTypeAttr(attr);
}

namespace {

// The page's external object: records what the Tools-menu command asks of it.
class RecordingExternal final : public IDispatch {
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    // The object lives on the stack, so Release only counts. refs starts at 1 for the test's own
    // hold, and the test checks it returns there.
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs; }
    IFACEMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                 DISPID* ids) override {
        // asked takes the name only for a single name with IID_NULL. Any other call shape records
        // the marker text, which fails the later comparison.
        asked = count == 1 && IsEqualIID(riid, IID_NULL) ? names[0] : L"(wrong call)";
        askedLcid = lcid;
        if (!knowsEditOptions)
            return DISP_E_UNKNOWNNAME;
        ids[0] = 1;
        return S_OK;
    }
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT*, EXCEPINFO*, UINT*) override {
        ++invoked;
        // True only for the exact call the test expects. Any other DISPID, IID, LCID, flags or
        // argument list leaves it false.
        invokeOk = id == 1 && IsEqualIID(riid, IID_NULL) && lcid == 0x0800 && flags == 0 &&
                   params && params->cArgs == 0 && params->cNamedArgs == 0;
        return S_OK;
    }

    ULONG refs = 1;
    bool knowsEditOptions = true;
    std::wstring asked;
    LCID askedLcid = 0;
    int invoked = 0;
    bool invokeOk = false;
};

// The browser seen from the Tools-menu object's site, down to the page's window; `failAt`
// breaks the chain at one of its six steps (0: none).
class FakeBrowser final : public IServiceProvider,
                          public qvhost::LoudIWebBrowser2,
                          public qvhost::LoudIHTMLDocument2,
                          public qvhost::LoudIHTMLWindow2 {
public:
    explicit FakeBrowser(RecordingExternal* external, int failAt)
        : external_(external), failAt_(failAt) {}
    // One object plays every role. IUnknown always succeeds. IServiceProvider is refused when
    // failAt is 1 and IHTMLDocument2 when it is 5.
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IServiceProvider)) {
            if (failAt_ == 1 && !IsEqualIID(riid, IID_IUnknown))
                return E_NOINTERFACE;
            *out = static_cast<IServiceProvider*>(this);
        } else if (IsEqualIID(riid, IID_IHTMLDocument2)) {
            if (failAt_ == 5)
                return E_NOINTERFACE;
            *out = static_cast<IHTMLDocument2*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs; }
    // Answers two requests in sequence. The topLevel service asked for IServiceProvider is given
    // once. After that, the webBrowserApp service asked for IWebBrowser2 yields this object.
    // failAt 2 and 3 refuse these steps, and anything else is refused too.
    IFACEMETHODIMP QueryService(REFGUID service, REFIID riid, void** out) override {
        *out = nullptr;
        const GUID topLevel = {
            0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
        const GUID webBrowserApp = {
            0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
        if (IsEqualGUID(service, topLevel) && IsEqualIID(riid, IID_IServiceProvider) &&
            failAt_ != 2 && !topLevelGiven_) {
            topLevelGiven_ = true; // the next QueryService is on the top-level browser
            *out = static_cast<IServiceProvider*>(this);
        } else if (IsEqualGUID(service, webBrowserApp) && IsEqualIID(riid, IID_IWebBrowser2) &&
                   topLevelGiven_ && failAt_ != 3) {
            *out = static_cast<IWebBrowser2*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // failAt 4 breaks the document step. Otherwise the document is this same object.
    IFACEMETHODIMP get_Document(IDispatch** out) override {
        *out = nullptr;
        if (failAt_ == 4)
            return E_FAIL;
        *out = static_cast<IHTMLDocument2*>(this);
        AddRef();
        return S_OK;
    }
    // failAt 6 breaks the last step. get_external, called after it, never fails.
    IFACEMETHODIMP get_parentWindow(IHTMLWindow2** out) override {
        *out = nullptr;
        if (failAt_ == 6)
            return E_FAIL;
        *out = this;
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP get_external(IDispatch** out) override {
        *out = external_;
        external_->AddRef();
        return S_OK;
    }

    // Starts at 1 for the stack object. Back at 1 after a row means every reference CToolsMenu
    // took was given back.
    ULONG refs = 1;

private:
    RecordingExternal* external_;
    int failAt_;
    bool topLevelGiven_ = false;
};

} // namespace

// The Tools-menu command finds the page's external object through the browser and calls
// its EditOptions without arguments; a chain broken anywhere, a page without EditOptions or
// another command does nothing. Every reference taken is given back.
TEST(ToolsMenu, CallsEditOptionsOnThePagesExternalObject) {
    PrepareProcess();
    struct Case {
        int failAt;
        bool knowsEditOptions;
        DWORD command;
        int invokes;
    } cases[] = {
        {0, true, 0, 1}, {1, true, 0, 0}, {2, true, 0, 0},  {3, true, 0, 0}, {4, true, 0, 0},
        {5, true, 0, 0}, {6, true, 0, 0}, {0, false, 0, 0}, {0, true, 1, 0},
    };
    for (const Case& c : cases) {
        RecordingExternal external;
        external.knowsEditOptions = c.knowsEditOptions;
        // Both objects are rebuilt for each row, so their counts start at 1 and their records are
        // empty.
        FakeBrowser browser(&external, c.failAt);
        {
            ComPtr<IObjectWithSite> menu;
            ASSERT_HRESULT_SUCCEEDED(CToolsMenu::CreateInstance(IID_PPV_ARGS(&menu)));
            EXPECT_EQ(menu->SetSite(static_cast<IServiceProvider*>(&browser)), S_OK);
            ComPtr<IOleCommandTarget> target;
            ASSERT_HRESULT_SUCCEEDED(menu.As(&target));
            EXPECT_EQ(target->Exec(nullptr, c.command, 0, nullptr, nullptr), S_OK);
        }
        EXPECT_EQ(external.invoked, c.invokes) << "case failAt " << c.failAt;
        if (c.invokes) {
            EXPECT_EQ(external.asked, L"EditOptions");
            EXPECT_EQ(external.askedLcid, 0x0800u);
            EXPECT_TRUE(external.invokeOk) << "DISPID 1, IID_NULL, 0x0800, flags 0, no arguments";
        }
        EXPECT_EQ(browser.refs, 1u) << "case failAt " << c.failAt;
        EXPECT_EQ(external.refs, 1u) << "case failAt " << c.failAt;
    }
}

// The other process of the test below: holds the data mutex for QV_HOLD_DATA_MUTEX_MS
// milliseconds. Skipped when run on its own.
TEST(DataMutexHolder, HoldsTheDataMutex) {
    char value[16] = {};
    if (!GetEnvironmentVariableA("QV_HOLD_DATA_MUTEX_MS", value, sizeof value))
        GTEST_SKIP() << "the second process of BrowserWindowKeepsAnsweringWhileTheDataMutexIsHeld";
    // Opens or creates the named mutex unowned, then waits up to 5 s to own it.
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, kDataMutexName));
    ASSERT_EQ(WaitForSingleObject(mutex.get(), 5000), WAIT_OBJECT_0);
    // The parent test creates this event. Signalling it tells the parent that the mutex is now
    // held.
    UniqueHandle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, "QvTestDataMutexHeld"));
    ASSERT_TRUE(held);
    SetEvent(held.get());
    // The variable gives the hold in milliseconds. The parent's 5000 holds it for 5 s.
    Sleep(static_cast<DWORD>(atoi(value)));
    ReleaseMutex(mutex.get());
}

// Another process holds "MutexToProtectPubData" for 5 s (as a white-list load or a message
// box of the options sheet does): meanwhile a browser window opens, registers, answers every
// message within a few milliseconds while the user moves and sizes it, and closes again.
TEST_F(PubInHost, BrowserWindowKeepsAnsweringWhileTheDataMutexIsHeld) {
    // Manual-reset and unsignalled, and created before the child starts, so the child's OpenEventA
    // finds it.
    UniqueHandle held(CreateEventA(nullptr, TRUE, FALSE, "QvTestDataMutexHeld"));
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // Starts this same test executable with a filter that selects only the holder test.
    std::string command =
        std::string("\"") + exe + "\" --gtest_filter=DataMutexHolder.HoldsTheDataMutex";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Set only around CreateProcessA, so the child inherits it through the default environment and
    // this process is left without it.
    SetEnvironmentVariableA("QV_HOLD_DATA_MUTEX_MS", "5000");
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process);
    SetEnvironmentVariableA("QV_HOLD_DATA_MUTEX_MS", nullptr);
    ASSERT_TRUE(started);
    UniqueHandle holder(process.hProcess);
    CloseHandle(process.hThread);
    // Waits until the child owns the mutex, so the window opens inside the 5 s hold.
    ASSERT_EQ(WaitForSingleObject(held.get(), 10000), WAIT_OBJECT_0);

    std::string scenario = R"SCN(
open-window
expect flag registered 1
expect flag subclassed 1
expect flag unicode-title 1
expect window-answers 20
drag-caption 30 40
expect window-answers 20
drag-edge 50 50
expect window-rect 50 60 850 650
expect window-answers 20
system-command maximize
expect window-answers 20
system-command restore
expect window-answers 20
expect window-rect 50 60 850 650
)SCN";
    // With these, 56 window-answers checks run, around the drags, sizing, maximize and restore.
    for (int i = 0; i < 50; ++i)
        scenario += "expect window-answers 20\n";
    scenario += "close-window\n";
    DWORD start = GetTickCount();
    EXPECT_TRUE(Run(scenario.c_str()));
    // Polled without waiting. If the child has already exited, the scenario outlasted the 5 s
    // hold, which means the window waited on the mutex.
    EXPECT_EQ(WaitForSingleObject(holder.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the window had to wait for the data mutex: it took " << GetTickCount() - start << " ms";
    // Lets the child finish, up to 15 s, before holder closes its handle.
    WaitForSingleObject(holder.get(), 15000);
}

namespace {

// window.external as a script reaches it: names in any letter case, no arguments.
TEST(PubDomExtender, AnswersEditOptionsOnlyWithoutArguments) {
    PrepareProcess();
    ComPtr<IDispatch> external;
    ASSERT_HRESULT_SUCCEEDED(CPubDomExtender::CreateInstance(
        IID_IDispatch, reinterpret_cast<void**>(external.GetAddressOf())));

    struct {
        const wchar_t* name;
        HRESULT result;
        DISPID id;
    } names[] = {{L"EditOptions", S_OK, 1},
                 {L"editoptions", S_OK, 1},
                 {L"EDITOPTIONS", S_OK, 1},
                 {L"EditOption", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                 {L"EditOptionsX", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}};
    for (const auto& n : names) {
        LPOLESTR name = const_cast<LPOLESTR>(n.name);
        // id starts at 12345 so a failed lookup is seen to write DISPID_UNKNOWN.
        DISPID id = 12345;
        EXPECT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), n.result);
        EXPECT_EQ(id, n.id);
    }

    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = 1;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    DISPPARAMS one = {&arg, nullptr, 1, 0};
    VARIANT result;
    auto invoke = [&](DISPID id, DISPPARAMS* params) {
        // result is reset to VT_I4 7 before every call, so each check sees whether that call
        // cleared it.
        V_VT(&result) = VT_I4;
        V_I4(&result) = 7;
        return external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, &result, nullptr,
                                nullptr);
    };
    // Checked in order: parameters, their count, then the member.
    EXPECT_EQ(invoke(1, nullptr), DISP_E_BADVARTYPE);
    EXPECT_EQ(invoke(2, &one), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(V_VT(&result), VT_I4) << "untouched before the count check passed";
    EXPECT_EQ(invoke(2, &none), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
    // Without its browser helper object it opens nothing and succeeds.
    EXPECT_EQ(invoke(1, &none), S_OK);
    // A null result is accepted as well.
    EXPECT_EQ(external->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);

    UINT count = 0;
    EXPECT_EQ(external->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(external->GetTypeInfo(0, 0, &info), S_OK);
    BSTR name = nullptr;
    // GetDocumentation with MEMBERID_NIL gives the name of the interface itself.
    ASSERT_HRESULT_SUCCEEDED(
        info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    EXPECT_STREQ(name, L"IPubDomExtender");
    SysFreeString(name);
    info.Reset();
    external.Reset();
    // info and external are released first, so the module lock count can fall back to 0.
    EXPECT_EQ(ModuleLockCount(), 0);
}

} // namespace

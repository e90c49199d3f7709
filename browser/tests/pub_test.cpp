// CPub inside the browser host, in this process, so the scenarios can read its flags.
#include "pubinhost.h"
#include "windoweventhandler.h"

#include <cstdlib>

#include <string>

using Microsoft::WRL::ComPtr;
using namespace qv;

using namespace qv::testing_support;

namespace {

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
    std::string scenario = std::string(kPages) + "open-window http://flags.example.com/\n" +
                           "navigate \"JavaScript:" + std::string(3000, 'x') + "\"\n" +
                           "expect flag userGesture 1\nexpect flag frameSinks 2\n" +
                           "navigate \"http://flags.example.com/" + std::string(3000, 'y') +
                           "\"\nexpect flag frameSinks 1\n";
    EXPECT_TRUE(Run(scenario.c_str()));
}

TEST_F(PubInHost, SubframeBeforeTopFrameAndFrameNavigation) {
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
    EXPECT_EQ(pub->SetSite(notBrowser.Get()), S_OK);
    EXPECT_EQ(object->browser, nullptr);
    EXPECT_NE(object->keyboardHook, nullptr);
    EXPECT_EQ(object->browserEventsCookie, 0u);

    ComPtr<IDispatch> events;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&events));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(events->Invoke(253, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(object->quitting, 1);
    EXPECT_NE(object->keyboardHook, nullptr) << "not registered, so not unhooked at OnQuit";
    EXPECT_EQ(static_cast<long>(BrowserWindowCount(Settings())), before);
    EXPECT_EQ(events->Invoke(253, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(events->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);

    ComPtr<IUnknown> site;
    EXPECT_HRESULT_SUCCEEDED(
        pub->GetSite(IID_IUnknown, reinterpret_cast<void**>(site.GetAddressOf())));
    EXPECT_EQ(pub->GetSite(IID_IUnknown, nullptr), E_POINTER);
    HHOOK hook = object->keyboardHook;
    events.Reset();
    site.Reset();
    pub.Reset();
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the final release removes the hook";
    notBrowser.Reset();
    EXPECT_EQ(ModuleLockCount(), 0);
}

TEST(WindowEventHandler, InvokeChecksItsArgumentsAndLeavesEveryEventUnhandled) {
    PrepareProcess();
    ComPtr<IWindowEventHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(CWindowEventHandler::CreateInstance(
        IID_IWindowEventHandler, reinterpret_cast<void**>(handler.GetAddressOf())));
    long unloadSeen = 0;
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
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IPub), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDocHostUIHandler), S_FALSE);

    ComPtr<IOleCommandTarget> target;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&target));
    VARIANT out;
    VariantInit(&out);
    GUID anyGroup = IID_IPub;
    EXPECT_EQ(target->Exec(&anyGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
    EXPECT_EQ(V_VT(&out), VT_BOOL);
    EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);

    ComPtr<IDocHostUIHandler> ui;
    ASSERT_HRESULT_SUCCEEDED(pub.As(&ui));
    // Without the browser's own handler, the listed defaults.
    struct {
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
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Pub));
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    info->ReleaseTypeAttr(attr);

    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(ui->GetExternal(&external), S_FALSE);
    EXPECT_EQ(external, nullptr);
}

// The other process of the test below: holds the data mutex for QV_HOLD_DATA_MUTEX_MS
// milliseconds. Skipped when run on its own.
TEST(DataMutexHolder, HoldsTheDataMutex) {
    char value[16] = {};
    if (!GetEnvironmentVariableA("QV_HOLD_DATA_MUTEX_MS", value, sizeof value))
        GTEST_SKIP() << "the second process of BrowserWindowKeepsAnsweringWhileTheDataMutexIsHeld";
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, kDataMutexName));
    ASSERT_EQ(WaitForSingleObject(mutex.get(), 5000), WAIT_OBJECT_0);
    UniqueHandle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, "QvTestDataMutexHeld"));
    ASSERT_TRUE(held);
    SetEvent(held.get());
    Sleep(static_cast<DWORD>(atoi(value)));
    ReleaseMutex(mutex.get());
}

// Another process holds "MutexToProtectPubData" for 5 s (as a white-list load or a message
// box of the options sheet does): meanwhile a browser window opens, registers, answers every
// message within a few milliseconds while the user moves and sizes it, and closes again.
TEST_F(PubInHost, BrowserWindowKeepsAnsweringWhileTheDataMutexIsHeld) {
    UniqueHandle held(CreateEventA(nullptr, TRUE, FALSE, "QvTestDataMutexHeld"));
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command =
        std::string("\"") + exe + "\" --gtest_filter=DataMutexHolder.HoldsTheDataMutex";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    SetEnvironmentVariableA("QV_HOLD_DATA_MUTEX_MS", "5000");
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process);
    SetEnvironmentVariableA("QV_HOLD_DATA_MUTEX_MS", nullptr);
    ASSERT_TRUE(started);
    UniqueHandle holder(process.hProcess);
    CloseHandle(process.hThread);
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
    for (int i = 0; i < 50; ++i)
        scenario += "expect window-answers 20\n";
    scenario += "close-window\n";
    DWORD start = GetTickCount();
    EXPECT_TRUE(Run(scenario.c_str()));
    EXPECT_EQ(WaitForSingleObject(holder.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the window had to wait for the data mutex: it took " << GetTickCount() - start << " ms";
    WaitForSingleObject(holder.get(), 15000);
}

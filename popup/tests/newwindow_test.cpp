/*
 * Tests the NewWindow2 decision made by DecideNewWindowFor, along with IsBlockingActiveFor. The
 * fixture registers a fake white list in the running object table under a temporary file and
 * points the state at that path. It also hands the state its own armed and gesture flags and a
 * fresh mutex, and resets the registry, settings and history. Decide builds the two by-reference
 * arguments in reverse order, reads Cancel back, and after every call checks that blocking is
 * re-armed and the gesture used up. Held keys are sent to the desktop with SendInput.
 */
#include "newwindow.h"

#include "fakewhitelist.h"
#include "historyregion.h"
#include "product.h"
#include "settingsstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

using test::RunningFakeList;

class NewWindowDecision : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenHistoryBuffer("QvPopupTestHistory")); }
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");
        Settings() = kInitialSettings;
        Settings().playDefaultSound = 0; // quiet; the plan of the notification is tested apart
        std::memset(HistoryBuffer(), 0, kHistoryBufferSize);
        // An unregistered fake could not answer lookups, so SetUp stops the test.
        ASSERT_TRUE(fake_.registered());
        mutex_ = CreateMutexA(nullptr, FALSE, nullptr);
        // The state points at these fixture members, so the decision writes back into armed_ and
        // gesture_ where Decide can check them.
        state_.popupBlockArmed = &armed_;
        state_.userGesture = &gesture_;
        state_.dataMutex = mutex_;
        state_.whiteListPath = fake_.path.c_str();
    }
    void TearDown() override {
        CloseHandle(mutex_);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");
    }

    // Sends NewWindow2 from the page at `opener`; true when the window was cancelled.
    bool Decide(const wchar_t* opener) {
        VARIANT_BOOL cancel = VARIANT_FALSE;
        IDispatch* newWindow = nullptr;
        VARIANT args[2];
        V_VT(&args[0]) = VT_BYREF | VT_BOOL; // Cancel: the last argument comes first
        V_BOOLREF(&args[0]) = &cancel;
        V_VT(&args[1]) = VT_BYREF | VT_DISPATCH;
        V_DISPATCHREF(&args[1]) = &newWindow;
        DISPPARAMS params = {args, nullptr, 2, 0};
        DecideNewWindowFor(state_, opener, &params);
        EXPECT_EQ(1, armed_) << "re-armed after every new window";
        EXPECT_EQ(0, gesture_) << "the gesture is used up by every new window";
        return cancel == VARIANT_TRUE;
    }

    // Built with the fixture before SetUp runs; its registration and file are removed when the
    // fixture is destroyed.
    RunningFakeList fake_{L"qv-popup-decision.qvtestlist"};
    HANDLE mutex_ = nullptr;
    long armed_ = 1;
    long gesture_ = 0;
    PopupWindowState state_;
};

// Worked: a plain page that is armed, with no gesture and not listed, is cancelled after one
// lookup and adds one to the session count. HTTPS in any letter case, quitting, or a null or empty
// opener each allow the window with no lookup. An unarmed state or switched-off blocking still
// asks the list first.
TEST_F(NewWindowDecision, BlocksUnlessSomethingAllowsTheWindow) {
    struct Case {
        const char* what;
        const wchar_t* opener;
        long armed, gesture, quitting;
        VARIANT_BOOL listed;
        int enable, enableWhiteList;
        bool cancelled;
        int finds; // white list lookups
    } cases[] = {
        {"plain page", L"http://pop.example/", 1, 0, 0, 0, 1, 1, true, 1},
        {"user clicked", L"http://pop.example/", 1, 1, 0, 0, 1, 1, false, 1},
        {"own command", L"http://pop.example/", 0, 0, 0, 0, 1, 1, false, 1},
        {"white-listed", L"http://listed.example/", 1, 0, 0, VARIANT_TRUE, 1, 1, false, 1},
        {"white list off", L"http://listed.example/", 1, 0, 0, VARIANT_TRUE, 1, 0, true, 0},
        {"secure page", L"HtTpS://pop.example/", 1, 0, 0, 0, 1, 1, false, 0},
        // The white list is asked first, even with blocking switched off.
        {"blocking off", L"http://pop.example/", 1, 0, 0, 0, 0, 1, false, 1},
        {"after quit", L"http://pop.example/", 1, 0, 1, 0, 1, 1, false, 0},
        {"no location", nullptr, 1, 0, 0, 0, 1, 1, false, 0},
        {"empty location", L"", 1, 0, 0, 0, 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        armed_ = c.armed;
        gesture_ = c.gesture;
        state_.quitting = c.quitting;
        fake_.list.answer = c.listed;
        fake_.list.finds = 0;
        Settings().enable = c.enable;
        Settings().enableWhiteList = c.enableWhiteList;
        // Only cancelled windows raise the session count.
        int before = Settings().blockedSession;
        EXPECT_EQ(c.cancelled, Decide(c.opener)) << c.what;
        EXPECT_EQ(c.finds, fake_.list.finds) << c.what;
        EXPECT_EQ(before + (c.cancelled ? 1 : 0), Settings().blockedSession) << c.what;
    }
}

// The gesture lets the first window through and is cleared, so a second window from the same click
// is blocked.
TEST_F(NewWindowDecision, OneClickLetsOneWindowThrough) {
    gesture_ = 1;
    EXPECT_FALSE(Decide(L"http://pop.example/"));
    EXPECT_TRUE(Decide(L"http://pop.example/")) << "a second window from the same click";
}

// Both blocks count, but the repeated opener is listed once.
TEST_F(NewWindowDecision, BlockedWindowIsRecordedWithItsOpener) {
    EXPECT_TRUE(Decide(L"http://pop.example/a"));
    EXPECT_TRUE(Decide(L"http://pop.example/a"));
    EXPECT_EQ(2, Settings().blockedSession);
    EXPECT_EQ("http://pop.example/a\n", std::string(HistoryBuffer()));
}

TEST_F(NewWindowDecision, MissingServerBlocks) {
    // No file exists at this path, so no list answers, and the window is blocked even for an
    // address the fake would list.
    state_.whiteListPath = L"C:\\no\\such\\folder\\Tolbrane.qtx";
    EXPECT_TRUE(Decide(L"http://listed.example/"));
}

// Empty, wrongly typed and null arguments are each still counted as blocked, three in all, while
// the wrongly typed argument keeps its 7.
TEST_F(NewWindowDecision, MalformedArgumentsAreLeftAlone) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    DecideNewWindowFor(state_, L"http://pop.example/", &none);
    VARIANT wrong;
    V_VT(&wrong) = VT_I4;
    V_I4(&wrong) = 7;
    VARIANT args[2] = {wrong, wrong};
    DISPPARAMS typed = {args, nullptr, 2, 0};
    DecideNewWindowFor(state_, L"http://pop.example/", &typed);
    EXPECT_EQ(7, V_I4(&args[0]));
    DecideNewWindowFor(state_, L"http://pop.example/", nullptr);
    EXPECT_EQ(3, Settings().blockedSession) << "blocked, with nowhere to say so";
}

// Keys pressed for the whole desktop, as the user holds them.
void Press(WORD key, bool down) {
    // SendInput changes the key state for the whole desktop, not only for this thread's input.
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

TEST_F(NewWindowDecision, HeldKeysSuspendBlocking) {
    struct Case {
        int hotkey;
        WORD held;
        bool active;
    } cases[] = {
        {17, VK_CONTROL, false},
        {17, VK_SHIFT, false},
        {kHotkeyDisabled, VK_SHIFT, false},
        {kHotkeyDisabled, VK_CONTROL, true},
    };
    for (const Case& c : cases) {
        Settings().hotkey = c.hotkey;
        Press(c.held, true);
        EXPECT_EQ(c.active, IsBlockingActiveFor(0)) << c.hotkey << " " << c.held;
        Press(c.held, false);
        EXPECT_TRUE(IsBlockingActiveFor(0));
    }
}

} // namespace
} // namespace qv

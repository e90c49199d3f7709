#include "dialogtestsupport.h"

#include "password_resource.h"

#include <memory>
#include <vector>

namespace qv::test {
namespace {

using SitePasswordDialogTest = DialogTest;

char PasswordChar(HWND dialog, int id) {
    return static_cast<char>(SendDlgItemMessageW(dialog, id, EM_GETPASSWORDCHAR, 0, 0));
}

// Activates, for this thread and this object's lifetime, the version-6 common controls
// named by the manifest resource 3 of the test program.
class CommonControls6 {
public:
    CommonControls6() {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        ACTCTXW context = {};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
        context.lpSource = path;
        context.lpResourceName = MAKEINTRESOURCEW(3);
        context.hModule = GetModuleHandleW(nullptr);
        context_ = CreateActCtxW(&context);
        if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_))
            cookie_ = 0;
    }
    ~CommonControls6() {
        if (cookie_)
            DeactivateActCtx(0, cookie_);
        if (context_ != INVALID_HANDLE_VALUE)
            ReleaseActCtx(context_);
    }
    CommonControls6(const CommonControls6&) = delete;
    CommonControls6& operator=(const CommonControls6&) = delete;
    bool active() const { return cookie_ != 0; }

private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
};

int ListSelection(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_ENCRYPTION_TYPE, CB_GETCURSEL, 0, 0));
}

TEST_F(SitePasswordDialogTest, FirstOpeningStoresDefaultsAndConfirmsTheLiveSitePassword) {
    const char* host = "shop.example.com";
    const std::string key = SiteKey(host);
    WatchState().transmitNoticePending = 1;
    const bool confirmed = RunSitePasswordDialog(host, [&](HWND dialog) {
        // What a site seen for the first time offers.
        EXPECT_EQ("Base (example.com)", Text(dialog, IDC_BASE_SITE));
        EXPECT_EQ("Full (shop.example.com)", Text(dialog, IDC_FULL_SITE));
        EXPECT_EQ(host, Text(dialog, IDC_ANY_SITE_NAME));
        EXPECT_TRUE(IsChecked(dialog, IDC_BASE_SITE));
        EXPECT_FALSE(IsChecked(dialog, IDC_FULL_SITE) || IsChecked(dialog, IDC_ANY_SITE));
        EXPECT_TRUE(IsChecked(dialog, IDC_PERSONAL_MODE));
        EXPECT_FALSE(IsChecked(dialog, IDC_SITE_MODE));
        EXPECT_EQ(3, ListSelection(dialog));
        EXPECT_EQ(5, SendDlgItemMessageW(dialog, IDC_ENCRYPTION_TYPE, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(kDefaultNotes, Text(dialog, IDC_NOTES));
        EXPECT_EQ('*', PasswordChar(dialog, IDC_PERSONAL_PASSWORD));
        EXPECT_EQ('S', PasswordChar(dialog, IDC_SITE_PASSWORD));
        EXPECT_TRUE(IsShown(dialog, IDC_PASSWORD_HINT));
        // No close box: the only way out is OK.
        EXPECT_EQ(0, GetWindowLongW(dialog, GWL_STYLE) & WS_SYSMENU);

        // Opening alone has stored the site's defaults.
        EXPECT_EQ(host, StoredString(key, "AnySiteName"));
        EXPECT_EQ(0u, StoredDword(key, "HostNameSelection"));
        EXPECT_EQ(3u, StoredDword(key, "Algorithm"));
        EXPECT_EQ(0u, StoredDword(key, "UseSIBEP"));
        EXPECT_EQ(kDefaultNotes, StoredString(key, "Notes"));
        EXPECT_EQ(kMissing, StoredDword(key, "Protected"));

        // The site password follows every keystroke.
        const std::string personal = "secret";
        for (size_t n = 0; n <= personal.size(); ++n) {
            SetText(dialog, IDC_PERSONAL_PASSWORD, personal.substr(0, n));
            EXPECT_EQ(Derived(Max, personal.substr(0, n), "example.com"),
                      Text(dialog, IDC_SITE_PASSWORD))
                << n;
        }
        // The password qvpass prints for this site.
        EXPECT_EQ("AOp4zGu0Pm4jh6vh", Text(dialog, IDC_SITE_PASSWORD));
        Click(dialog, IDC_SITE_MODE);
        EXPECT_TRUE(IsChecked(dialog, IDC_SITE_MODE));
        EXPECT_TRUE(SaveWindowPicture(dialog, ScreenshotPath(L"site-password-dialog.png").c_str()));
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(confirmed);
    EXPECT_STREQ("AOp4zGu0Pm4jh6vh", WatchState().chosenPassword);
    EXPECT_EQ(1u, StoredDword(key, "UseSIBEP"));
    EXPECT_EQ(1u, StoredDword(key, "Protected"));
    EXPECT_EQ(3u, StoredDword(key, "Algorithm"));
    EXPECT_EQ(0, WatchState().transmitNoticePending);
}

// shop.example.co.uk has the base site name co.uk, which every site under co.uk shares.
TEST_F(SitePasswordDialogTest, SharedBaseSiteNameIsShownAndANewSiteStartsWithItsFullName) {
    const char* host = "shop.example.co.uk";
    const std::string key = SiteKey(host);
    bool confirmed = RunSitePasswordDialog(host, [&](HWND dialog) {
        EXPECT_EQ("Base (co.uk) - shared by other sites", Text(dialog, IDC_BASE_SITE));
        EXPECT_TRUE(IsShown(dialog, IDC_SHARED_NAME_WARNING));
        EXPECT_TRUE(IsChecked(dialog, IDC_FULL_SITE));
        EXPECT_FALSE(IsChecked(dialog, IDC_BASE_SITE));
        EXPECT_EQ(1u, StoredDword(key, "HostNameSelection"));
        SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
        EXPECT_EQ(Derived(Max, "secret", "shop.example.co.uk"), Text(dialog, IDC_SITE_PASSWORD));
        // The notes take the warning's place too, and give it back.
        ClickImage(dialog, IDC_NOTES_OPEN);
        EXPECT_FALSE(IsShown(dialog, IDC_SHARED_NAME_WARNING));
        ClickImage(dialog, IDC_NOTES_CLOSE);
        EXPECT_TRUE(IsShown(dialog, IDC_SHARED_NAME_WARNING));
        Click(dialog, IDC_SITE_MODE);
        EXPECT_TRUE(
            SaveWindowPicture(dialog, ScreenshotPath(L"site-password-shared-name.png").c_str()));
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(Derived(Max, "secret", "shop.example.co.uk"), WatchState().chosenPassword);

    // A base selection the user made before is kept, warning and all; an ordinary site
    // shows no warning.
    ASSERT_TRUE(WriteSiteDword(host, "HostNameSelection", 0));
    RunSitePasswordDialog(host, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, IDC_BASE_SITE));
        EXPECT_TRUE(IsShown(dialog, IDC_SHARED_NAME_WARNING));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(0u, StoredDword(key, "HostNameSelection"));
    RunSitePasswordDialog("www.example.com", [&](HWND dialog) {
        EXPECT_FALSE(IsShown(dialog, IDC_SHARED_NAME_WARNING));
        EXPECT_TRUE(IsChecked(dialog, IDC_BASE_SITE));
        Click(dialog, IDOK);
    });
}

TEST_F(SitePasswordDialogTest, SiteNameAndTypeChangeTheSitePasswordAtOnce) {
    const char* host = "Mail.Example.COM";
    const std::string key = SiteKey(host);
    const std::string personal = "correct horse battery staple";
    WatchState().transmitNoticePending = 1;
    struct Step {
        const char* what;
        int click;         // a radio button to click, or 0
        int listEntry;     // an entry of the type list to pick, or -1
        const char* typed; // text typed into the any-site-name field, or null
        DWORD selection;   // "HostNameSelection" stored afterwards
        int checked;       // the site-name radio button checked afterwards
        const char* site;  // the site name the password is derived from
        int type;
    };
    const Step steps[] = {
        {"full", IDC_FULL_SITE, -1, nullptr, 1, IDC_FULL_SITE, "mail.example.com", Max},
        {"standard", 0, Standard, nullptr, 1, IDC_FULL_SITE, "mail.example.com", Standard},
        {"numeric", 0, NumericOnly, nullptr, 1, IDC_FULL_SITE, "mail.example.com", NumericOnly},
        {"any", IDC_ANY_SITE, -1, nullptr, 2, IDC_ANY_SITE, "Mail.Example.COM", NumericOnly},
        {"base", IDC_BASE_SITE, -1, nullptr, 0, IDC_BASE_SITE, "example.com", NumericOnly},
        // Typing a name uses it at once but leaves the radio buttons and the registry alone.
        {"typed", 0, -1, "other.org", 0, IDC_BASE_SITE, "other.org", NumericOnly},
        {"none", 0, None, nullptr, 0, IDC_BASE_SITE, "other.org", None},
    };
    const bool confirmed = RunSitePasswordDialog(host, [&](HWND dialog) {
        SetText(dialog, IDC_PERSONAL_PASSWORD, personal);
        EXPECT_EQ("vu27JVn0c0ozuuUo", Derived(Max, personal, "mail.example.com"));
        // Focus passing through the any-site-name field changes nothing.
        HWND anyName = GetDlgItem(dialog, IDC_ANY_SITE_NAME);
        for (WORD code : {EN_SETFOCUS, EN_KILLFOCUS})
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ANY_SITE_NAME, code),
                         reinterpret_cast<LPARAM>(anyName));
        EXPECT_EQ(Derived(Max, personal, "example.com"), Text(dialog, IDC_SITE_PASSWORD));
        for (const Step& step : steps) {
            if (step.click)
                Click(dialog, step.click);
            if (step.listEntry >= 0)
                SelectListEntry(dialog, IDC_ENCRYPTION_TYPE, step.listEntry);
            if (step.typed)
                SetText(dialog, IDC_ANY_SITE_NAME, step.typed);
            EXPECT_EQ(Derived(step.type, personal, step.site), Text(dialog, IDC_SITE_PASSWORD))
                << step.what;
            EXPECT_EQ(step.selection, StoredDword(key, "HostNameSelection")) << step.what;
            for (int id : {IDC_BASE_SITE, IDC_FULL_SITE, IDC_ANY_SITE})
                EXPECT_EQ(id == step.checked, IsChecked(dialog, id)) << step.what << " " << id;
            // Nothing else is stored before OK.
            EXPECT_EQ(3u, StoredDword(key, "Algorithm")) << step.what;
        }
        // Type None shows the personal password itself.
        EXPECT_EQ(personal, Text(dialog, IDC_SITE_PASSWORD));
        // Show unmasks the site password and masks it again.
        Click(dialog, IDC_SHOW_SITE);
        EXPECT_EQ(0, PasswordChar(dialog, IDC_SITE_PASSWORD));
        Click(dialog, IDC_SHOW_SITE);
        EXPECT_EQ('S', PasswordChar(dialog, IDC_SITE_PASSWORD));
        Click(dialog, IDC_SHOW_PERSONAL);
        EXPECT_EQ(0, PasswordChar(dialog, IDC_PERSONAL_PASSWORD));
        Click(dialog, IDC_SITE_MODE);
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(personal, WatchState().chosenPassword);
    // Site-specific mode with type None does not protect the site.
    EXPECT_EQ(kMissing, StoredDword(key, "Protected"));
    EXPECT_EQ(1, WatchState().transmitNoticePending);
    EXPECT_EQ(1u, StoredDword(key, "UseSIBEP"));
    EXPECT_EQ(0u, StoredDword(key, "Algorithm"));
    EXPECT_EQ("other.org", StoredString(key, "AnySiteName"));
    EXPECT_EQ(0u, StoredDword(key, "HostNameSelection"));
}

TEST_F(SitePasswordDialogTest, PersonalPasswordModeHandsBackThePersonalPassword) {
    const char* host = "example.com";
    const std::string key = SiteKey(host);
    StoreDword(key, "UseSIBEP", 1);
    StoreDword(key, "Protected", 1);
    StoreDword(key, "Algorithm", Standard);
    WatchState().transmitNoticePending = 1;
    const bool confirmed = RunSitePasswordDialog(host, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, IDC_SITE_MODE));
        EXPECT_EQ(Standard, ListSelection(dialog));
        Click(dialog, IDC_PERSONAL_MODE);
        SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
        EXPECT_EQ("AmNcz2D4", Text(dialog, IDC_SITE_PASSWORD));
        SetText(dialog, IDC_NOTES, "login is my mail address");
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(confirmed);
    EXPECT_STREQ("secret", WatchState().chosenPassword);
    EXPECT_EQ(0u, StoredDword(key, "UseSIBEP"));
    EXPECT_EQ(1u, StoredDword(key, "Protected")); // never set back
    EXPECT_EQ(1, WatchState().transmitNoticePending);
    EXPECT_EQ("login is my mail address", StoredString(key, "Notes"));
    EXPECT_EQ(host, StoredString(key, "AnySiteName"));
}

// Windows' version-6 edit control masks a password with a black circle unless told
// otherwise; Wine's masks with "*" as well. So every password edit gets the black circle as
// it is created, as on Windows, and the dialog must set its own mask.
LRESULT CALLBACK GiveNewPasswordEditsTheBlackCircle(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_CREATE && call->lResult == 0) {
        wchar_t className[16] = {};
        GetClassNameW(call->hwnd, className, 16);
        if (lstrcmpiW(className, L"Edit") == 0 &&
            (GetWindowLongW(call->hwnd, GWL_STYLE) & ES_PASSWORD))
            SendMessageW(call->hwnd, EM_SETPASSWORDCHAR, 0x25CF, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(SitePasswordDialogTest, PersonalPasswordMaskIsAStarUnderVersion6Controls) {
    CommonControls6 controls;
    ASSERT_TRUE(controls.active());
    std::unique_ptr<HHOOK__, decltype(&UnhookWindowsHookEx)> hook(
        SetWindowsHookExW(WH_CALLWNDPROCRET, GiveNewPasswordEditsTheBlackCircle, nullptr,
                          GetCurrentThreadId()),
        UnhookWindowsHookEx);
    ASSERT_NE(nullptr, hook);
    HWND probe = CreateWindowExW(0, L"Edit", L"", ES_PASSWORD, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ(0x25CF, SendMessageW(probe, EM_GETPASSWORDCHAR, 0, 0));
    DestroyWindow(probe);

    RunSitePasswordDialog("example.com", [&](HWND dialog) {
        EXPECT_EQ('*',
                  SendDlgItemMessageW(dialog, IDC_PERSONAL_PASSWORD, EM_GETPASSWORDCHAR, 0, 0));
        EXPECT_EQ('S', SendDlgItemMessageW(dialog, IDC_SITE_PASSWORD, EM_GETPASSWORDCHAR, 0, 0));
        Click(dialog, IDC_SHOW_PERSONAL);
        EXPECT_EQ(0, SendDlgItemMessageW(dialog, IDC_PERSONAL_PASSWORD, EM_GETPASSWORDCHAR, 0, 0));
        Click(dialog, IDC_SHOW_PERSONAL);
        EXPECT_EQ('*',
                  SendDlgItemMessageW(dialog, IDC_PERSONAL_PASSWORD, EM_GETPASSWORDCHAR, 0, 0));
        Click(dialog, IDOK);
    });
}

// Choosing None for a protected site keeps it marked as protected.
TEST_F(SitePasswordDialogTest, ProtectedStaysWhenTheSiteSwitchesToTypeNone) {
    const char* host = "example.com";
    const std::string key = SiteKey(host);
    StoreDword(key, "UseSIBEP", 1);
    StoreDword(key, "Protected", 1);
    StoreDword(key, "Algorithm", Max);
    const bool confirmed = RunSitePasswordDialog(host, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, IDC_SITE_MODE));
        SelectListEntry(dialog, IDC_ENCRYPTION_TYPE, None);
        SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
        EXPECT_EQ("secret", Text(dialog, IDC_SITE_PASSWORD));
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(confirmed);
    EXPECT_STREQ("secret", WatchState().chosenPassword);
    EXPECT_EQ(static_cast<DWORD>(None), StoredDword(key, "Algorithm"));
    EXPECT_EQ(1u, StoredDword(key, "UseSIBEP"));
    EXPECT_EQ(1u, StoredDword(key, "Protected"));
}

TEST_F(SitePasswordDialogTest, NotesReplaceTheSiteSettingsAndOnlyOkCloses) {
    const int siteSettings[] = {IDC_NOTES_OPEN, IDC_BASE_SITE,     IDC_FULL_SITE,
                                IDC_ANY_SITE,   IDC_ANY_SITE_NAME, IDC_ENCRYPTION_TYPE};
    const bool confirmed = RunSitePasswordDialog("example.com", [&](HWND dialog) {
        EXPECT_FALSE(IsShown(dialog, IDC_NOTES) || IsShown(dialog, IDC_NOTES_CLOSE));
        ClickImage(dialog, IDC_NOTES_OPEN);
        for (int id : siteSettings)
            EXPECT_FALSE(IsShown(dialog, id)) << id;
        EXPECT_TRUE(IsShown(dialog, IDC_NOTES) && IsShown(dialog, IDC_NOTES_CLOSE));
        ClickImage(dialog, IDC_NOTES_CLOSE);
        for (int id : siteSettings)
            EXPECT_TRUE(IsShown(dialog, id)) << id;
        EXPECT_FALSE(IsShown(dialog, IDC_NOTES) || IsShown(dialog, IDC_NOTES_CLOSE));

        ClickImage(dialog, IDC_PASSWORD_HINT);
        EXPECT_FALSE(IsShown(dialog, IDC_PASSWORD_HINT));
        SetText(dialog, IDC_PERSONAL_PASSWORD, "x");
        EXPECT_FALSE(IsShown(dialog, IDC_PASSWORD_HINT));

        // Escape, the window's close command and a Cancel command change nothing.
        // (The key is posted, as typed keys are, so the dialog's message loop sees it.)
        PostMessageW(GetDlgItem(dialog, IDC_PERSONAL_PASSWORD), WM_KEYDOWN, VK_ESCAPE, 0);
        Sleep(200);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog));
        Click(dialog, IDOK);
        EXPECT_TRUE(WaitForClose(dialog));
    });
    EXPECT_TRUE(confirmed);
}

TEST_F(SitePasswordDialogTest, StoredValuesOutsideTheirRangesAreTolerated) {
    struct Case {
        DWORD algorithm;
        DWORD selection;
    };
    for (const Case& c : {Case{7, 5}, Case{0xFFFFFFFF, 3}}) {
        SCOPED_TRACE(c.algorithm);
        ClearTestSettings();
        const std::string key = SiteKey("example.com");
        StoreDword(key, "Algorithm", c.algorithm);
        StoreDword(key, "HostNameSelection", c.selection);
        StoreString(key, "AnySiteName", "other.org");
        StoreDword(key, "UseSIBEP", 1);
        const bool confirmed = RunSitePasswordDialog("example.com", [&](HWND dialog) {
            // No site name is checked; the any site name is the current one. The list shows
            // its first entry and no site password can be computed.
            for (int id : {IDC_BASE_SITE, IDC_FULL_SITE, IDC_ANY_SITE})
                EXPECT_FALSE(IsChecked(dialog, id)) << id;
            EXPECT_EQ(0, ListSelection(dialog));
            SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
            EXPECT_EQ("", Text(dialog, IDC_SITE_PASSWORD));
            Click(dialog, IDOK);
        });
        ASSERT_TRUE(confirmed);
        EXPECT_STREQ("", WatchState().chosenPassword);
        // The type is stored back unchanged, the selection untouched.
        EXPECT_EQ(c.algorithm, StoredDword(key, "Algorithm"));
        EXPECT_EQ(c.selection, StoredDword(key, "HostNameSelection"));

        // Picking an entry repairs the type; the any site name feeds the derivation.
        RunSitePasswordDialog("example.com", [&](HWND dialog) {
            SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
            SelectListEntry(dialog, IDC_ENCRYPTION_TYPE, Max);
            EXPECT_EQ(Derived(Max, "secret", "other.org"), Text(dialog, IDC_SITE_PASSWORD));
            Click(dialog, IDOK);
        });
        EXPECT_EQ(3u, StoredDword(key, "Algorithm"));
    }
}

TEST_F(SitePasswordDialogTest, OverlongStoredTextsAndHostsAreBounded) {
    const std::string key = SiteKey("example.com");
    StoreString(key, "AnySiteName", std::string(5000, 'a'));
    StoreString(key, "Notes", std::string(10000, 'n'));
    StoreDword(key, "HostNameSelection", 2);
    RunSitePasswordDialog("example.com", [&](HWND dialog) {
        EXPECT_EQ(std::string(1023, 'a'), Text(dialog, IDC_ANY_SITE_NAME));
        EXPECT_EQ(std::string(4095, 'n'), Text(dialog, IDC_NOTES));
        SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
        EXPECT_EQ(Derived(Max, "secret", std::string(1023, 'a')), Text(dialog, IDC_SITE_PASSWORD));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(std::string(1023, 'a'), StoredString(key, "AnySiteName"));
    EXPECT_EQ(std::string(4094, 'n'), StoredString(key, "Notes"));

    // A host longer than any buffer: shown and derived from bounded copies; a host the
    // registry cannot key still gets a working dialog.
    const std::string longHost = std::string(3000, 'h') + ".example.com";
    const bool confirmed = RunSitePasswordDialog(longHost.c_str(), [&](HWND dialog) {
        EXPECT_EQ(std::string(1023, 'h'), Text(dialog, IDC_ANY_SITE_NAME));
        SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
        EXPECT_EQ(Derived(Max, "secret", std::string(1023, 'h')), Text(dialog, IDC_SITE_PASSWORD));
        Click(dialog, IDC_SITE_MODE);
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Derived(Max, "secret", std::string(1023, 'h')), WatchState().chosenPassword);
}

} // namespace
} // namespace qv::test

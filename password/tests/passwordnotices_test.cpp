/*
 * Dialog tests for the transmit notice and the password-mode help form, plus a check of the
 * library's resources. Each dialog runs modal on the test thread while a driver thread works its
 * controls. The help form's check box is verified through the ShowEncryptionWarning registry
 * value, which is read back after each click.
 */
#include "dialogtestsupport.h"

#include "password_resource.h"

namespace qv::test {
namespace {

using PasswordNoticesTest = DialogTest;

constexpr const wchar_t kHelpCaption[] = L"Quorvane Password Modes";

// Returns kMissing when the value is absent.
DWORD StoredShowWarning() {
    return StoredDword(kProductKey, "ShowEncryptionWarning");
}

TEST_F(PasswordNoticesTest, TransmitNoticeClosesOnlyThroughItsButton) {
    RunDialog(
        L"Quorvane Pro Notice",
        [] {
            TransmitNotice(nullptr);
            return 0;
        },
        [](HWND notice) {
            EXPECT_EQ("YOU ARE ABOUT TO TRANSMIT YOUR PERSONAL PASSWORD!",
                      Text(notice, IDC_NOTICE_HEADING));
            EXPECT_EQ("I will change my password on this site", Text(notice, IDOK));
            // No system menu, so the notice has no close box.
            EXPECT_EQ(0, GetWindowLongW(notice, GWL_STYLE) & WS_SYSMENU);
            // Neither Cancel nor WM_CLOSE may close the notice; the visibility check after both
            // shows they were ignored.
            SendMessageW(notice, WM_COMMAND, IDCANCEL, 0);
            SendMessageW(notice, WM_CLOSE, 0, 0);
            EXPECT_TRUE(IsWindowVisible(notice));
            EXPECT_TRUE(SaveWindowPicture(notice, ScreenshotPath(L"transmit-notice.png").c_str()));
            Click(notice, IDOK);
            // Waits until OK has destroyed the notice, so RunDialog's closing loop finds nothing
            // left to close.
            EXPECT_TRUE(WaitForClose(notice));
        });
}

// With "ShowEncryptionWarning" set, the explanation opens with the site password dialog,
// and its check box stores the setting at each click.
TEST_F(PasswordNoticesTest, AutomaticExplanationStoresItsSettingAtEachClick) {
    StoreDword(kProductKey, "ShowEncryptionWarning", 1);
    bool sawExplanation = false;
    // This thread is separate because the explanation opens before the main dialog is visible, and
    // RunSitePasswordDialog's driver waits for that visible dialog.
    std::thread explanationDriver([&] {
        HWND help = WaitForDialog(kHelpCaption);
        if (!help)
            return;
        sawExplanation = true;
        // The main dialog is not in use yet.
        EXPECT_FALSE(IsWindowVisible(FindWindowW(L"#32770", L"Quorvane Pro")));
        EXPECT_EQ(0, GetWindowLongW(help, GWL_STYLE) & WS_CAPTION);
        EXPECT_TRUE(IsShown(help, IDC_SHOW_AGAIN) && IsShown(help, IDC_SHOW_AGAIN_LABEL));
        EXPECT_TRUE(IsChecked(help, IDC_SHOW_AGAIN));
        EXPECT_TRUE(SaveWindowPicture(help, ScreenshotPath(L"password-mode-help.png").c_str()));
        // Each click writes the value at once: 0, then 1, then 0 again.
        Click(help, IDC_SHOW_AGAIN);
        EXPECT_EQ(0u, StoredShowWarning());
        Click(help, IDC_SHOW_AGAIN);
        EXPECT_EQ(1u, StoredShowWarning());
        Click(help, IDC_SHOW_AGAIN);
        EXPECT_EQ(0u, StoredShowWarning());
        SendMessageW(help, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(IsWindowVisible(help));
        // Only OK closes the form. The main dialog then shows, and its own driver confirms it.
        Click(help, IDOK);
    });
    const bool confirmed =
        RunSitePasswordDialog("example.com", [](HWND dialog) { Click(dialog, IDOK); });
    explanationDriver.join();
    EXPECT_TRUE(sawExplanation);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(0u, StoredShowWarning());
}

TEST_F(PasswordNoticesTest, QuestionMarkOpensTheHelpFormWhichStoresNothing) {
    const bool confirmed = RunSitePasswordDialog("example.com", [](HWND dialog) {
        // Opening read the setting with its default.
        EXPECT_EQ(0u, StoredShowWarning());
        // Posted rather than sent as ClickImage would, because the help form is modal and a sent
        // message would block this driver until the form closed.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_MODE_HELP, STN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_MODE_HELP)));
        HWND help = WaitForDialog(kHelpCaption);
        ASSERT_NE(nullptr, help);
        EXPECT_FALSE(IsShown(help, IDC_SHOW_AGAIN) || IsShown(help, IDC_SHOW_AGAIN_LABEL));
        Click(help, IDOK);
        EXPECT_TRUE(WaitForClose(help));
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(0u, StoredShowWarning());
}

// The texts the watcher shows come from the library's string table, exactly.
TEST(PasswordStringsTest, LibraryCarriesTheDialogsAndTheirTexts) {
    // Loaded as a data file, so only its resources are mapped and none of its code runs.
    HMODULE library = LoadLibraryExW(L"" QV_DLL_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, library);
    for (int id : {IDD_SITE_PASSWORD, IDD_TRANSMIT_NOTICE, IDD_PASSWORD_MODE_HELP})
        EXPECT_NE(nullptr, FindResourceA(library, MAKEINTRESOURCEA(id), RT_DIALOG)) << id;
    for (int id : {IDB_HELP_LINK, IDB_NOTES, IDB_CLOSE_NOTES, IDB_PASSWORD_MODES,
                   IDB_SHOW_AGAIN_LABEL, IDB_QUESTION_MARK, IDB_PASSWORD_HINT, IDB_BANNER})
        EXPECT_NE(nullptr, FindResourceA(library, MAKEINTRESOURCEA(id), RT_BITMAP)) << id;
    // One buffer serves both strings, and each LoadStringA overwrites it.
    char text[512] = {};
    LoadStringA(library, IDS_TYPING_WARNING, text, sizeof text);
    EXPECT_STREQ("It is not safe to enter your personal password directly into a web page."
                 "\r\n\nDo you wish to use Quorvane Pro to encrypt your personal password?",
                 text);
    // The string id is the first encryption-type id plus the Standard enumerator.
    LoadStringA(library, IDS_ENCRYPTION_TYPE_FIRST + Standard, text, sizeof text);
    EXPECT_STREQ("Quorvane Standard Encryption (Default)", text);
    FreeLibrary(library);
}

} // namespace
} // namespace qv::test

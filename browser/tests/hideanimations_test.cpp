// Animation hiding through CPub in the browser host, in this process: the automatic triggers
// with the real images in the WinINet cache, the walk through frames, and the shortcut key
// sent with SendInput to the thread keyboard hook.
#include "pubinhost.h"

#include "settingsstore.h"

#include <wininet.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace qv;
using namespace qv::testing_support;

namespace {

// Reads the whole fixture as raw bytes from QV_IMAGES_DIR. A file that cannot be opened yields an
// empty string, not an error.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_IMAGES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives url a WinINet cache entry whose body is the fixture, so the page load finds the image
// without any network. Returns false if the entry cannot be created, its local file cannot be
// opened, or the commit fails.
bool CacheFixture(const std::string& url, const std::string& fixture) {
    std::wstring wurl(url.begin(), url.end());
    // CreateUrlCacheEntryW writes here the local file path that CommitUrlCacheEntryW later ties to
    // the address.
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(wurl.c_str(), 0, L"gif", file, 0))
        return false;
    std::string data = ReadFixture(fixture);
    FILE* f = _wfopen(file, L"wb");
    if (!f)
        return false;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    FILETIME zero = {};
    return CommitUrlCacheEntryW(wurl.c_str(), file, zero, zero, NORMAL_CACHE_ENTRY, nullptr, 0,
                                nullptr, nullptr) != FALSE;
}

// Keys that went past CPub's hook: a thread hook installed before it runs after it.
std::vector<std::pair<WPARAM, LPARAM>> g_passed;
// Records every key message the chain hands it (code >= 0) and always passes it on, so the page
// still receives it.
LRESULT CALLBACK RecordingHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0)
        g_passed.emplace_back(wParam, lParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Counts the recorded key-downs of key. A message with bit 31 of lParam set is a release and is
// skipped. Bit 30 set marks an auto-repeat, and repeats selects whether repeats or first presses
// are counted. For example, holding H for three messages gives 1 first press and 2 repeats.
int PassedPresses(WPARAM key, bool repeats) {
    int n = 0;
    for (const auto& k : g_passed)
        if (k.first == key && !(k.second & 0x80000000) &&
            (((k.second & 0x40000000) != 0) == repeats))
            ++n;
    return n;
}

class HideAnimationsInHost : public PubInHost {
protected:
    // The recording hook is set here, before any window opens and CPub installs its own hook. It
    // therefore runs after CPub's hook and sees only the keys CPub let through.
    void SetUp() override {
        PubInHost::SetUp();
        // Loaded from the registry now, once, so what the registry holds does not
        // overwrite the options a test sets.
        LoadSettings();
        // saved_ keeps the options as loaded, so TearDown can put back the five fields that
        // Options and the tests change.
        saved_ = Settings();
        // Every run gets addresses of its own, so "uncached" is never found from an earlier run.
        base_ = "http://anim" + std::to_string(GetTickCount()) + ".example.com/";
        // uncached.gif, which the top page also names, is not in this list, so that image is never
        // in the cache.
        for (const char* f : {"anim16.gif", "anim15x100.gif", "still.gif", "photo.jpg",
                              "truncated.gif", "empty.gif", "notimage.gif"})
            ASSERT_TRUE(CacheFixture(base_ + f, f)) << f;
        hook_ = SetWindowsHookExA(WH_KEYBOARD, RecordingHook, nullptr, GetCurrentThreadId());
        // Cleared after the hook is installed, so no key from an earlier test is counted.
        g_passed.clear();
    }
    void TearDown() override {
        // Unhooked first, so nothing after the test lands in g_passed.
        UnhookWindowsHookEx(hook_);
        SharedSettings& live = Settings();
        live.blockFlash = saved_.blockFlash;
        live.blockImages = saved_.blockImages;
        live.blockUncachedImages = saved_.blockUncachedImages;
        live.blockAnimHotkey = saved_.blockAnimHotkey;
        live.enable = saved_.enable;
    }
    bool ProbeFlag(IObjectWithSite* addOn, const std::string& name, long* value) override {
        // Puts the page back between BeforeNavigate2 and NavigateComplete2.
        if (name == "navigating") {
            // The shortcut test probes this flag right before pressing the keys, so CPub sees a
            // page that is not ready.
            static_cast<CPub*>(addOn)->documentReady = 0;
            *value = 1;
            return true;
        }
        return PubInHost::ProbeFlag(addOn, name, value);
    }
    // Writes the live shared settings: blocking is enabled, uncached-image blocking is always off,
    // and the other three are as given. A hotkey of 0 means no shortcut at all, so every key
    // passes.
    void Options(int flash, int images, int hotkey) {
        SharedSettings& live = Settings();
        live.enable = 1;
        live.blockFlash = flash;
        live.blockImages = images;
        live.blockUncachedImages = 0;
        live.blockAnimHotkey = hotkey;
    }
    // The page and its frames, with every kind of element the walk looks at.
    std::string Pages(const std::string& scheme = "http") {
        std::string top = base_;
        // Only the first four characters, the "http", are replaced. With HTTPS the top page moves
        // to that scheme while its frames stay on http.
        if (scheme != "http")
            top.replace(0, 4, scheme);
        // Four pages in the host's scenario language. The top page has one element of each kind
        // and an iframe to inner. Inner has an iframe to set, and set is a frameset holding deep,
        // so hiding is checked three frame levels down.
        return "page " + top + R"(
<img id=a16 src=anim16.gif width=16 height=16>
<img id=a15 src=anim15x100.gif width=15 height=100>
<img id=still src=still.gif width=50 height=50>
<img id=jpeg src=photo.jpg width=50 height=50>
<img id=cut src=truncated.gif width=50 height=50>
<img id=empty src=empty.gif width=50 height=50>
<img id=html src=notimage.gif width=50 height=50>
<img id=uncached src=uncached.gif width=50 height=50>
<img id=nosrc width=50 height=50>
<object id=flash classid="clsid:d27cdb6e-ae6d-11cf-96b8-444553540000"></object>
<object id=other classid="CLSID:166B1BCA-3F9C-11CF-8075-444553540000"></object>
<embed id=swf src="movie.SwF">
<embed id=query src="movie.swf?loop=1">
<iframe src=)" +
               base_ + R"(inner></iframe>
end
page )" + base_ +
               R"(inner
<embed id=innerswf src=/in.swf>
<iframe src=)" +
               base_ + R"(set></iframe>
end
page )" + base_ +
               R"(set
<frameset><frame src=)" +
               base_ + R"(deep></frameset>
end
page )" + base_ +
               R"(deep
<img id=deepanim src=/anim16.gif width=40 height=40>
<object id=deepflash classid="CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000"></object>
end
)";
    }
    // Builds one expect line per id. For example, Expect("hidden", {"a16", "swf"}) gives "expect
    // hidden #a16" and "expect hidden #swf".
    static std::string Expect(const char* state, std::initializer_list<const char*> ids) {
        std::string out;
        for (const char* id : ids)
            out += std::string("expect ") + state + " #" + id + "\n";
        return out;
    }
    std::string base_;
    SharedSettings saved_{};
    HHOOK hook_ = nullptr;
};

// The six elements hidden when both options are on: the 16x16 animated image and flash content at
// every frame level.
const std::initializer_list<const char*> kHiddenByBoth = {"a16",      "flash",    "swf",
                                                          "innerswf", "deepanim", "deepflash"};
// None of these is hidden in any test, including after the shortcut. Among them are an animated
// image (a15), a .swf source with a query part (query) and an object of another class (other).
const std::initializer_list<const char*> kNeverHidden = {
    "a15", "still", "jpeg", "cut", "empty", "html", "uncached", "nosrc", "other", "query"};

// The window gets the keyboard focus, so a window opened after another was closed gets the
// keys too.
const char kShortcut[] = "press-keys CTRL+SHIFT+H\n";

TEST_F(HideAnimationsInHost, LoadedPageHidesFlashAndAnimatedImagesInEveryFrame) {
    Options(1, 1, 0);
    // Together the two lists name all 16 element ids of the four pages, so every element is
    // checked.
    std::string s = Pages() + "open-window " + base_ + "\n" + Expect("hidden", kHiddenByBoth) +
                    Expect("visible", kNeverHidden);
    EXPECT_TRUE(Run(s.c_str()));
}

// Two runs in one test. With only blockFlash the four flash ids are hidden and the animated images
// stay. With only blockImages it is the other way round.
TEST_F(HideAnimationsInHost, EachOptionHidesItsOwnKind) {
    Options(1, 0, 0);
    std::string s = Pages() + "open-window " + base_ + "\n" +
                    Expect("hidden", {"flash", "swf", "innerswf", "deepflash"}) +
                    Expect("visible", {"a16", "deepanim"});
    EXPECT_TRUE(Run(s.c_str()));
    Options(0, 1, 0);
    s = Pages() + "open-window " + base_ + "\n" + Expect("hidden", {"a16", "deepanim"}) +
        Expect("visible", {"flash", "swf", "innerswf", "deepflash"});
    EXPECT_TRUE(Run(s.c_str()));
}

TEST_F(HideAnimationsInHost, SecurePagesAndBlockingOffAreLeftAlone) {
    Options(1, 1, 0);
    // substr(4) drops "http" from base_, so the window opens the HTTPS top page. With both options
    // on, nothing there is hidden.
    std::string s = Pages("HTTPS") + "open-window HTTPS" + base_.substr(4) + "\n" +
                    Expect("visible", {"a16", "flash", "swf"});
    EXPECT_TRUE(Run(s.c_str()));
    // enable = 0 alone is enough: both options stay set, yet nothing is hidden.
    Settings().enable = 0;
    s = Pages() + "open-window " + base_ + "\n" + Expect("visible", {"a16", "flash", "swf"});
    EXPECT_TRUE(Run(s.c_str()));
}

TEST_F(HideAnimationsInHost, ShortcutHidesAllWithOptionsOffAndIsConsumed) {
    Options(0, 0, 0x0300 | 'H'); // CTRL+SHIFT+H
    // Before the shortcut, CTRL+H reaches the page (page-keys 1) and hides nothing. After
    // CTRL+SHIFT+H, exactly kHiddenByBoth is hidden, although both options are off.
    std::string s = Pages() + "open-window " + base_ + "\n" + Expect("visible", kHiddenByBoth) +
                    "press-keys CTRL+H\nexpect page-keys 1\n" + Expect("visible", kHiddenByBoth) +
                    kShortcut + Expect("hidden", kHiddenByBoth) + Expect("visible", kNeverHidden);
    EXPECT_TRUE(Run(s.c_str()));
    EXPECT_EQ(1, PassedPresses('H', false)) << "CTRL+H reaches the page, CTRL+SHIFT+H does not";
    EXPECT_GE(PassedPresses(VK_CONTROL, false), 2) << "the modifiers themselves pass";
}

TEST_F(HideAnimationsInHost, HeldShortcutHidesOnceAndTheRepeatsPass) {
    Options(0, 0, 0x0300 | 'H');
    // The trailing 3 gives three key-down messages of H, the first press and two repeats. The page
    // is hidden once, and the counts below show that only the first press was kept back.
    std::string s = Pages() + "open-window " + base_ + "\n" + "press-keys CTRL+SHIFT+H 3\n" +
                    Expect("hidden", kHiddenByBoth);
    EXPECT_TRUE(Run(s.c_str()));
    EXPECT_EQ(0, PassedPresses('H', false));
    EXPECT_EQ(2, PassedPresses('H', true)) << "auto-repeats reach the page";
}

TEST_F(HideAnimationsInHost, ShortcutWaitsForThePageAndNeedsASetting) {
    Options(0, 0, 0x0300 | 'H');
    // The navigating probe clears documentReady, so the shortcut arrives while the page counts as
    // loading. Nothing is hidden and the H press passes.
    std::string s = Pages() + "open-window " + base_ + "\n" + "expect flag navigating 1\n" +
                    kShortcut + Expect("visible", kHiddenByBoth);
    EXPECT_TRUE(Run(s.c_str()));
    EXPECT_EQ(1, PassedPresses('H', false)) << "a page being loaded gets the key";
    // Cleared so the second run's count starts from zero.
    g_passed.clear();
    Options(0, 0, 0);
    s = Pages() + "open-window " + base_ + "\n" + kShortcut + Expect("visible", kHiddenByBoth);
    EXPECT_TRUE(Run(s.c_str()));
    EXPECT_EQ(1, PassedPresses('H', false)) << "no shortcut: every key passes";
}

TEST_F(HideAnimationsInHost, KeysPassWhenTheWindowHasNoEntry) {
    // A full window table: this window is not registered and the hook finds no object for
    // it or its thread, yet the keystroke must reach the page.
    Options(0, 0, 0x0300 | 'H');
    SharedSettings& live = Settings();
    SharedSettings before = live;
    // Every free slot, from browserWindowCount up to kMaxBrowserWindows, is filled with entries
    // that match no real window, so the table has no room for the new window.
    for (std::uint32_t i = static_cast<std::uint32_t>(live.browserWindowCount);
         i < kMaxBrowserWindows; ++i)
        live.browserWindows[i] = {0x10000u + i, 0x20000u + i, 1u, 0xFFFF0000u + i};
    live.browserWindowCount = static_cast<std::int32_t>(kMaxBrowserWindows);
    // The on-dialog line answers OK to a dialog with that title if one appears during the run.
    std::string s = Pages() + "on-dialog \"Quorvane\" answer ok\nopen-window " + base_ + "\n" +
                    "expect flag registered 0\n" + kShortcut + Expect("visible", kHiddenByBoth);
    EXPECT_TRUE(Run(s.c_str()));
    // Restored right after Run and before the last check, so the shared table is as before
    // whatever the outcome.
    live.browserWindowCount = before.browserWindowCount;
    std::memcpy(live.browserWindows, before.browserWindows, sizeof live.browserWindows);
    EXPECT_EQ(1, PassedPresses('H', false));
}

} // namespace

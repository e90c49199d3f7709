/*
 * Tests how a blocked popup is counted, listed and announced, and checks the built-in wave that
 * the library carries. The RecordBlocked fixture opens the named history region once per suite.
 * Before each test it clears the registry tree, recreates the product key, resets Settings(),
 * zeroes the history and creates an unnamed mutex that every RecordBlockedPopup call takes. The
 * tests show that the in-memory counters always rise, while the stored total and the history line
 * are written only when the mutex is obtained. NotifyBlockedSounds swaps the beep and PlaySound
 * calls for recorders that append text to g_sounds, so the order and flags of each request can be
 * compared as strings.
 */
#include "blockedpopup.h"

#include "historyregion.h"
#include "product.h"
#include "resourcemodule.h"
#include "otherlocale.h"
#include "settingsstore.h"
#include "textconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

// The starting value is returned unchanged when nothing is read; the test that holds the mutex
// expects that value back to show that no total was stored.
DWORD StoredTotal() {
    DWORD value = 0xDEADBEEF, size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, kProductKey, "BlockedTotal", RRF_RT_REG_DWORD, nullptr, &value,
                 &size);
    return value;
}

class RecordBlocked : public testing::Test {
protected:
    // The region is opened once per suite; each test only zeroes it in SetUp.
    static void SetUpTestSuite() { ASSERT_TRUE(OpenHistoryBuffer("QvPopupTestHistory")); }
    void SetUp() override {
        // Deleting the whole tree and recreating the product key gives each test an empty key, so
        // no stored total exists until RecordBlockedPopup writes one.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr);
        RegCloseKey(key);
        Settings() = kInitialSettings;
        std::memset(HistoryBuffer(), 0, kHistoryBufferSize);
        // Created unowned (FALSE), so the call under test can take it unless a test's holder
        // thread already owns it.
        mutex_ = CreateMutexA(nullptr, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(mutex_);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");
    }
    static std::string History() {
        // strnlen keeps the read inside the region even when no terminator is left in it.
        return std::string(HistoryBuffer(), strnlen(HistoryBuffer(), kHistoryBufferSize));
    }

    HANDLE mutex_ = nullptr;
};

// Worked numbers: a total of 41 plus three popups gives 44, both in memory and in the registry;
// the session count includes the repeated page, but the history lists that page once.
TEST_F(RecordBlocked, CountsEveryPopupAndListsEachPageOnce) {
    Settings().blockedTotal = 41;
    RecordBlockedPopup(mutex_, L"http://pop.example/");
    RecordBlockedPopup(mutex_, L"http://pop.example/");
    RecordBlockedPopup(mutex_, L"http://other.example/a");
    EXPECT_EQ(3, Settings().blockedSession);
    EXPECT_EQ(44, Settings().blockedTotal);
    EXPECT_EQ(44u, StoredTotal());
    EXPECT_EQ("http://pop.example/\nhttp://other.example/a\n", History());
}

// The history is shared by every browser process: its lines are in the one conversion code
// page whatever the locale of the thread that blocked the popup.
TEST_F(RecordBlocked, HistoryLineIsInTheProcessCodePage) {
    // The expected bytes come from converting with this page directly; the assert requires that
    // the thread's own setting differ while RecordBlockedPopup runs, so conversion by thread
    // locale would show.
    const UINT page = ConversionCodePage();
    test::OtherThreadLocale other(page);
    ASSERT_TRUE(other.differs());
    const wchar_t* url = L"http://caf\u00e9.example/";
    char ansi[32] = {};
    ASSERT_GT(WideCharToMultiByte(page, 0, url, -1, ansi, sizeof ansi, nullptr, nullptr), 0);
    RecordBlockedPopup(mutex_, url);
    EXPECT_EQ(std::string(ansi) + "\n", History());
}

// A null address and a switched-off history each still count: two popups take session and stored
// total from 0 to 2, and the history stays empty.
TEST_F(RecordBlocked, HistoryOffOrNoAddressStillCounts) {
    RecordBlockedPopup(mutex_, nullptr);
    Settings().enableHistory = 0;
    RecordBlockedPopup(mutex_, L"http://pop.example/");
    EXPECT_EQ(2, Settings().blockedSession);
    EXPECT_EQ(2u, StoredTotal());
    EXPECT_EQ("", History());
}

// An address of over 20000 characters does not fit, so no part of it is written; a later short
// address is still listed, and both popups are counted.
TEST_F(RecordBlocked, AddressTooLongForTheHistoryIsLeftOut) {
    std::wstring huge = L"http://long.example/" + std::wstring(20000, L'x');
    RecordBlockedPopup(mutex_, huge.c_str());
    EXPECT_EQ(std::string(kHistoryBufferSize, '\0'),
              std::string(HistoryBuffer(), kHistoryBufferSize));
    RecordBlockedPopup(mutex_, L"http://short.example/");
    EXPECT_EQ("http://short.example/\n", History());
    EXPECT_EQ(2, Settings().blockedSession);
}

TEST_F(RecordBlocked, HistoryThatLostItsTerminatorIsLeftAlone) {
    // Filling every byte with 'x' leaves no terminator; the append must touch nothing, yet the
    // total is still stored as 1.
    std::memset(HistoryBuffer(), 'x', kHistoryBufferSize);
    RecordBlockedPopup(mutex_, L"http://pop.example/");
    EXPECT_EQ(std::string(kHistoryBufferSize, 'x'),
              std::string(HistoryBuffer(), kHistoryBufferSize));
    EXPECT_EQ(1u, StoredTotal());
}

TEST_F(RecordBlocked, MutexNotObtainedStoresAndListsNothing) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The mutex is held from another thread because a Win32 mutex is re-entrant for its owner:
    // held on the test thread, it would not keep RecordBlockedPopup out. The events fix the order,
    // taken before the call and released after it.
    std::thread holder([&] {
        WaitForSingleObject(mutex_, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex_);
    });
    WaitForSingleObject(taken, INFINITE);
    RecordBlockedPopup(mutex_, L"http://pop.example/");
    SetEvent(release);
    holder.join();
    // Without the mutex, the counters in memory still reach 1, but the registry keeps the starting
    // value and the history stays empty.
    EXPECT_EQ(1, Settings().blockedSession);
    EXPECT_EQ(1, Settings().blockedTotal);
    EXPECT_EQ(0xDEADBEEFu, StoredTotal());
    EXPECT_EQ("", History());
    CloseHandle(release);
    CloseHandle(taken);
}

// The beeps and sounds NotifyBlocked asks for, in order.
std::vector<std::string> g_sounds;

// Records each beep request as "beep <frequency> <duration>" and reports success.
BOOL WINAPI RecordBeep(DWORD frequency, DWORD durationMs) {
    g_sounds.push_back("beep " + std::to_string(frequency) + " " + std::to_string(durationMs));
    return TRUE;
}

// Flags become words in a fixed order; any flag outside the three, such as SND_NOSTOP, adds
// "other", so the expected strings catch it. Every sound must name the resource module.
BOOL WINAPI RecordPlaySound(LPCSTR sound, HMODULE module, DWORD flags) {
    std::string flagText;
    if (flags & SND_RESOURCE)
        flagText += " resource";
    if (flags & SND_FILENAME)
        flagText += " file";
    if (flags & SND_ASYNC)
        flagText += " async";
    if (flags & ~(SND_RESOURCE | SND_FILENAME | SND_ASYNC))
        flagText += " other";
    EXPECT_EQ(ResourceModule(), module);
    g_sounds.push_back(std::string("play ") + sound + flagText);
    return TRUE;
}

class NotifyBlockedSounds : public testing::Test {
protected:
    void SetUp() override {
        // Gives the resource module a known value for RecordPlaySound's module check.
        SetResourceModule(GetModuleHandleW(nullptr));
        SetNotificationSoundCalls(RecordBeep, RecordPlaySound);
        g_sounds.clear();
        // A local copy, so these tests never touch the shared Settings().
        settings_ = kInitialSettings;
    }
    void TearDown() override { SetNotificationSoundCalls(nullptr, nullptr); }

    SharedSettings settings_;
};

// Each popup of a quick series beeps and starts its sound afresh: no call is skipped and
// none asks to leave a sound that is still playing alone (SND_NOSTOP).
TEST_F(NotifyBlockedSounds, EachPopupOfAQuickSeriesBeepsAndRestartsTheSound) {
    // Worked: three popups with beep and the default sound on give three pairs, each a 250, 100
    // beep followed by PubSound played from the resource asynchronously.
    settings_.beep = 1;
    settings_.playDefaultSound = 1;
    for (int i = 0; i < 3; ++i)
        NotifyBlocked(settings_, nullptr);
    const std::vector<std::string> builtIn = {"beep 250 100", "play PubSound resource async",
                                              "beep 250 100", "play PubSound resource async",
                                              "beep 250 100", "play PubSound resource async"};
    EXPECT_EQ(builtIn, g_sounds);

    g_sounds.clear();
    settings_.beep = 0;
    settings_.playSoundFile = 1;
    // The file does not exist, yet each call still asks for it with file and async flags.
    std::strcpy(settings_.soundFile, "C:\\no such folder\\ding.wav");
    NotifyBlocked(settings_, nullptr);
    NotifyBlocked(settings_, nullptr);
    const std::vector<std::string> file = {"play C:\\no such folder\\ding.wav file async",
                                           "play C:\\no such folder\\ding.wav file async"};
    EXPECT_EQ(file, g_sounds);

    g_sounds.clear();
    settings_.playSoundFile = 0;
    settings_.playDefaultSound = 0;
    // With the beep, the default sound and the sound file all off, no request is made.
    NotifyBlocked(settings_, nullptr);
    EXPECT_TRUE(g_sounds.empty());
}

// The built-in sound that a blocked popup plays, as the library carries it.
TEST(PopupSound, LibraryCarriesTheBuiltInWave) {
    // Loaded as data and as an image resource, so only its resources are read and none of its code
    // runs.
    HMODULE library = LoadLibraryExA(QV_DLL_PATH, nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, library);
    HRSRC resource = FindResourceA(library, "PubSound", "WAVE");
    ASSERT_NE(nullptr, resource);
    // Worked: the RIFF size at offset 4 is the whole size less its 8-byte tag and size field, 2307
    // − 8 = 2299; the data size at offset 40 is 2307 less the 44 header bytes, 2263.
    ASSERT_EQ(2307u, SizeofResource(library, resource));
    const auto* wave =
        static_cast<const unsigned char*>(LockResource(LoadResource(library, resource)));
    ASSERT_NE(nullptr, wave);
    // Little-endian fields are read byte by byte.
    auto u16 = [&](int at) { return wave[at] | wave[at + 1] << 8; };
    auto u32 = [&](int at) { return static_cast<unsigned>(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(0, std::memcmp(wave, "RIFF", 4));
    EXPECT_EQ(2299u, u32(4));
    EXPECT_EQ(0, std::memcmp(wave + 8, "WAVEfmt ", 8));
    EXPECT_EQ(1, u16(20));      // PCM
    EXPECT_EQ(1, u16(22));      // one channel
    EXPECT_EQ(11025u, u32(24)); // samples per second
    EXPECT_EQ(8, u16(34));      // bits per sample
    EXPECT_EQ(0, std::memcmp(wave + 36, "data", 4));
    EXPECT_EQ(2263u, u32(40));
    FreeLibrary(library);
}

} // namespace
} // namespace qv

// The document event sink under Wine with fake page objects: the events go through MSHTML's
// interfaces into the real dialogs and message box, driven from a second thread.
#include "dialogtestsupport.h"

#include "doceventhandler.h"
#include "htmlfakes.h"
#include "password_resource.h"
#include "textbuf.h"

#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace qv::test {
namespace {

// Reference counts of fakes that live on the test's stack: counted, never freed.
#define QV_FAKE_IUNKNOWN(...)                                                                      \
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {                              \
        for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, __VA_ARGS__}) {                      \
            if (IsEqualIID(riid, *iid)) {                                                          \
                *out = this;                                                                       \
                AddRef();                                                                          \
                return S_OK;                                                                       \
            }                                                                                      \
        }                                                                                          \
        *out = nullptr;                                                                            \
        return E_NOINTERFACE;                                                                      \
    }                                                                                              \
    IFACEMETHODIMP_(ULONG) AddRef() override {                                                     \
        return ++refs;                                                                             \
    }                                                                                              \
    IFACEMETHODIMP_(ULONG) Release() override {                                                    \
        return --refs;                                                                             \
    }                                                                                              \
    ULONG refs = 1;

// A document that answers only its URL. The tests expect the site the dialogs show to come from
// it, e.g. example.com as the base of shop.example.com.
class FakeDocument : public FakeIHTMLDocument2Base {
public:
    explicit FakeDocument(const wchar_t* url) : url_(url) {}
    // Answers QueryInterface for IUnknown, IDispatch, IHTMLDocument and IHTMLDocument2. Its count
    // starts at 1 for the stack owner.
    QV_FAKE_IUNKNOWN(&__uuidof(IHTMLDocument), &__uuidof(IHTMLDocument2))
    IFACEMETHODIMP get_URL(BSTR* p) override {
        *p = SysAllocString(url_);
        return S_OK;
    }

private:
    // Not owned: the string passed in must outlive the fake.
    const wchar_t* url_;
};

// An input element whose attributes live in a public map, so tests seed its type, name and value
// and then read what the sink wrote.
class FakeInput : public FakeIHTMLElementBase {
public:
    FakeInput(FakeDocument* document, std::map<std::wstring, std::wstring> attributes)
        : attributes(std::move(attributes)), document_(document) {}
    QV_FAKE_IUNKNOWN(&__uuidof(IHTMLElement))
    IFACEMETHODIMP get_tagName(BSTR* p) override {
        *p = SysAllocString(L"input");
        return S_OK;
    }
    IFACEMETHODIMP getAttribute(BSTR name, LONG, VARIANT* value) override {
        VariantInit(value);
        // A missing attribute comes back as VT_NULL with S_OK, not as an error.
        auto it = attributes.find(name);
        if (it == attributes.end()) {
            V_VT(value) = VT_NULL;
            return S_OK;
        }
        V_VT(value) = VT_BSTR;
        V_BSTR(value) = SysAllocString(it->second.c_str());
        return S_OK;
    }
    IFACEMETHODIMP setAttribute(BSTR name, VARIANT value, LONG flags) override {
        // Only string values with flags 0 are accepted. Anything else fails with E_INVALIDARG and
        // leaves the map and writes unchanged.
        if (V_VT(&value) != VT_BSTR || flags != 0)
            return E_INVALIDARG;
        attributes[name] = V_BSTR(&value);
        // Counts successful writes, so a test can prove a field was filled exactly once.
        ++writes;
        return S_OK;
    }
    IFACEMETHODIMP get_document(IDispatch** p) override {
        // The caller gets its own reference and must release it; the tests check afterwards that
        // the document's refs are back to 1.
        document_->AddRef();
        *p = document_;
        return S_OK;
    }
    // No parent element, so any walk up the tree ends at the input itself.
    IFACEMETHODIMP get_parentElement(IHTMLElement** p) override {
        *p = nullptr;
        return S_OK;
    }

    std::map<std::wstring, std::wstring> attributes;
    int writes = 0;

private:
    // Not owned: the document must outlive the input, as both live in the same test scope.
    FakeDocument* document_;
};

class FakeEvent : public FakeIHTMLEventObjBase {
public:
    FakeEvent(FakeInput* source, LONG keyCode) : source_(source), keyCode_(keyCode) {}
    QV_FAKE_IUNKNOWN(&__uuidof(IHTMLEventObj))
    IFACEMETHODIMP get_srcElement(IHTMLElement** p) override {
        // Each call hands out a new reference to the source, which the sink must release for the
        // input's refs to return to 1.
        source_->AddRef();
        *p = source_;
        return S_OK;
    }
    IFACEMETHODIMP get_keyCode(LONG* p) override { return *p = keyCode_, S_OK; }
    IFACEMETHODIMP put_returnValue(VARIANT v) override {
        // Each write replaces the flag. Only a VT_BOOL holding VARIANT_FALSE counts as cancelling,
        // and a later write of any other value clears it again.
        cancelled = V_VT(&v) == VT_BOOL && V_BOOL(&v) == VARIANT_FALSE;
        return S_OK;
    }
    bool cancelled = false;

private:
    FakeInput* source_;
    LONG keyCode_;
};

class PageEventsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The sink holds the address of the gesture member. The sink is declared after gesture, so
        // it is destroyed first and never outlives the flag.
        ASSERT_EQ(S_OK, CreateDocEventHandler(nullptr, &gesture, IID_PPV_ARGS(&sink)));
    }
    void TearDown() override {
        // LoginFlow uses this host, but it is not in ClearTestSettings' list, so its key is
        // removed here.
        RegDeleteTreeA(HKEY_CURRENT_USER, SiteKey("other.example.org").c_str());
        DialogTest::TearDown();
    }

    HRESULT Fire(DISPID id, FakeInput& input, LONG keyCode = 0, bool* cancelled = nullptr) {
        // The event lives on this frame, so after Invoke returns the sink must hold no reference
        // to it, as checked below.
        FakeEvent event(&input, keyCode);
        VARIANT arg;
        VariantInit(&arg);
        V_VT(&arg) = VT_DISPATCH;
        V_DISPATCH(&arg) = &event;
        DISPPARAMS params = {&arg, nullptr, 1, 0};
        VARIANT result;
        VariantInit(&result);
        HRESULT hr =
            sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        if (cancelled)
            *cancelled = event.cancelled;
        EXPECT_EQ(1u, event.refs);
        return hr;
    }

    // Fires an event while watching for a window with `caption`: `steps` handle it if it
    // comes; returns whether it came.
    bool FireWatching(const wchar_t* caption, std::function<void(HWND)> steps, DISPID id,
                      FakeInput& input, LONG keyCode = 0, bool* cancelled = nullptr) {
        bool came = false;
        // A modal window opened by the sink blocks Fire on this thread until it closes, so the
        // window is handled from a second thread.
        std::thread watcher([&] {
            // When nothing comes, the watcher waits the full 1500 ms, so each expectation that no
            // window appears costs that long.
            HWND window = WaitForDialog(caption, 1500);
            if (!window)
                return;
            came = true;
            steps(window);
        });
        // The tests expect this code from the sink for every event fired here, whether or not a
        // window opened.
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Fire(id, input, keyCode, cancelled));
        watcher.join();
        // came is written only by the watcher and read after join, so no lock is needed.
        return came;
    }

    long gesture = 0;
    ComPtr<IDispatch> sink;
};

// Types a personal password, switches the dialog with the site-mode control and confirms with OK.
void ConfirmSitePassword(HWND dialog) {
    SetText(dialog, IDC_PERSONAL_PASSWORD, "secret");
    Click(dialog, IDC_SITE_MODE);
    Click(dialog, IDOK);
}

TEST_F(PageEventsTest, LoginFlowFillsTheFieldWarnsOnTypingAndNoticesUnprotectedSubmits) {
    FakeDocument shop(L"https://shop.example.com/login?next=%2F");
    FakeInput password(&shop, {{L"type", L"PASSWORD"}, {L"name", L"pw"}, {L"value", L""}});

    // Focusing the empty field opens the dialog; OK writes the site password into it.
    EXPECT_TRUE(FireWatching(
        L"Quorvane Pro",
        [](HWND dialog) {
            // The document's host shop.example.com is shown with example.com as its base site.
            EXPECT_EQ("Base (example.com)", Text(dialog, IDC_BASE_SITE));
            ConfirmSitePassword(dialog);
        },
        1048, password));
    // The exact password derived for "secret" on this site; this value changes with any change to
    // the derivation.
    EXPECT_EQ(L"AOr9dFu0Lb2fz5tb", password.attributes[L"value"]);

    // The first keystroke into a newly focused field warns; Yes and OK swallow the key.
    FakeInput second(&shop, {{L"type", L"password"}, {L"name", L"pw2"}, {L"value", L"x"}});
    // The field already holds "x", so focusing it opens no dialog.
    EXPECT_FALSE(FireWatching(
        L"Quorvane Pro", [](HWND) {}, 1048, second));
    bool cancelled = false;
    // Answering Yes opens the site password dialog after the warning's watcher has finished, so a
    // second thread waits for that dialog and confirms it.
    std::thread confirmer([] {
        HWND dialog = WaitForDialog(L"Quorvane Pro");
        if (dialog)
            ConfirmSitePassword(dialog);
    });
    EXPECT_TRUE(FireWatching(
        L"Warning",
        [](HWND box) {
            EXPECT_EQ("It is not safe to enter your personal password directly into a web "
                      "page.\r\n\nDo you wish to use Quorvane Pro to encrypt your personal "
                      "password?",
                      Text(box, 0xFFFF));
            EXPECT_NE(nullptr, GetDlgItem(box, IDYES));
            EXPECT_NE(nullptr, GetDlgItem(box, IDNO));
            PostMessageW(box, WM_COMMAND, IDYES, 0);
        },
        -603, second, 'a', &cancelled));
    confirmer.join();
    // The key was swallowed through a false written with put_returnValue.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(L"x", second.attributes[L"value"]); // the field itself is left alone
    // No further warning, not for the next key nor for Enter.
    EXPECT_FALSE(FireWatching(
        L"Warning", [](HWND) {}, -603, second, 'b', &cancelled));
    // Each Fire overwrites cancelled, so false here means this key's return value was not set to
    // false.
    EXPECT_FALSE(cancelled);

    // The site is protected now: a submit shows nothing.
    FakeInput submit(&shop, {{L"type", L"submit"}});
    EXPECT_FALSE(FireWatching(
        L"Quorvane Pro Notice", [](HWND) {}, -600, submit));

    // Typing into a field of an unprotected site, then submitting, shows the notice.
    FakeDocument other(L"http://other.example.org/");
    FakeInput otherField(&other, {{L"type", L"password"}, {L"name", L"pw2"}, {L"value", L"y"}});
    FakeInput otherSubmit(&other, {{L"type", L"submit"}});
    EXPECT_FALSE(FireWatching(
        L"Warning", [](HWND) {}, -603, otherField, 'c'));
    // The notice is closed with its OK button.
    EXPECT_TRUE(FireWatching(
        L"Quorvane Pro Notice", [](HWND notice) { Click(notice, IDOK); }, -600, otherSubmit));
    // Only the first field was ever written; confirming the warning left the second field
    // untouched.
    EXPECT_EQ(1, password.writes);
    // Both are back at 1: the sink released every document and element reference it took.
    EXPECT_EQ(1u, shop.refs);
    EXPECT_EQ(1u, password.refs);
}

// The marker personal password, XOR-ed with kMarkerKey so that this program never holds it
// in clear outside the needle buffer of the scan.
constexpr unsigned char kMarkerKey = 0x5a;
// Kept only in this masked form; MarkerChar recovers one character at a time.
constexpr unsigned char kHiddenMarker[] = {0x0b, 0x2c, 0x6d, 0x77, 0x17, 0x3b, 0x28,
                                           0x31, 0x3f, 0x28, 0x7b, 0x79, 0x63, 0x6b};
// The marker has 14 characters, and its UTF-16 needle takes twice as many bytes.
constexpr std::size_t kMarkerLength = sizeof kHiddenMarker;

wchar_t MarkerChar(std::size_t i) {
    return static_cast<wchar_t>(kHiddenMarker[i] ^ kMarkerKey);
}

// Accepts committed pages with some read permission. Guard and no-access pages are skipped so the
// scan never touches them.
bool Readable(const MEMORY_BASIC_INFORMATION& region) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.State == MEM_COMMIT && (region.Protect & readable) != 0 &&
           (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

// Where this process's committed, readable memory (private, mapped and image) holds the
// marker as ANSI or UTF-16 text. The needle and the scan's copy buffer are left out; every
// region is read through ReadProcessMemory, so a page that goes away cannot fault the scan.
std::vector<std::string> FindMarker() {
    // One mebibyte is copied per ReadProcessMemory call.
    const std::size_t chunkSize = 1 << 20;
    // The needles get their own page, so the scan can recognise and skip that region by its base
    // address.
    auto* needles = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    auto* chunk = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, chunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    std::vector<std::string> found;
    if (!needles || !chunk) {
        found.push_back("no memory for the scan");
        return found;
    }
    unsigned char* ansi = needles;
    // The UTF-16 needle starts at byte 64, past the 14 ANSI bytes, and takes 28 bytes.
    unsigned char* wide = needles + 64;
    for (std::size_t i = 0; i < kMarkerLength; ++i) {
        ansi[i] = static_cast<unsigned char>(MarkerChar(i));
        wide[2 * i] = ansi[i];
        wide[2 * i + 1] = 0;
    }
    // Consecutive chunks overlap by the UTF-16 needle's length, 28 bytes, so a match that
    // straddles a chunk boundary is whole in the next chunk.
    const std::size_t overlap = 2 * kMarkerLength;
    MEMORY_BASIC_INFORMATION region;
    // The walk starts at 0x10000 and ends when VirtualQuery fails past the last region. Each step
    // jumps to the end of the region just seen.
    for (auto* at = reinterpret_cast<unsigned char*>(0x10000);
         VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize) {
        auto* base = static_cast<unsigned char*>(region.BaseAddress);
        if (!Readable(region) || base == needles || base == chunk ||
            (region.Type != MEM_PRIVATE && region.Type != MEM_MAPPED && region.Type != MEM_IMAGE))
            continue;
        // For example, a 2 MiB region (2097152 bytes) is read at offsets 0, 1048548 and 2097096,
        // and the last read covers only 56 bytes.
        for (std::size_t offset = 0; offset < region.RegionSize; offset += chunkSize - overlap) {
            const std::size_t size = std::min<std::size_t>(chunkSize, region.RegionSize - offset);
            SIZE_T read = 0;
            // A failed read ends the scan of this region only; the walk goes on with the next
            // region.
            if (!ReadProcessMemory(GetCurrentProcess(), base + offset, chunk, size, &read))
                break;
            // Every byte offset is tried, so a match needs no alignment.
            for (std::size_t i = 0; i + kMarkerLength <= read; ++i) {
                const bool isAnsi = std::memcmp(chunk + i, ansi, kMarkerLength) == 0;
                // The UTF-16 test needs 28 bytes, so in the last bytes of a read only ANSI matches
                // can be found.
                const bool isWide = i + 2 * kMarkerLength <= read &&
                                    std::memcmp(chunk + i, wide, 2 * kMarkerLength) == 0;
                if (isAnsi || isWide) {
                    char where[96];
                    std::snprintf(where, sizeof where, "%s at %p (region %p, type %lx)",
                                  isAnsi ? "ANSI" : "UTF-16", static_cast<void*>(base + offset + i),
                                  static_cast<void*>(base), region.Type);
                    found.push_back(where);
                }
            }
            // Stops once the read reaches the region's end. For a region of exactly 1 MiB the
            // first read covers it all, and without this check the next offset, 1048548, would
            // rescan its last 28 bytes.
            if (offset + size >= region.RegionSize)
                break;
        }
    }
    // The needles hold the marker in clear and the chunk may hold copied matches. Both are wiped
    // before release so the scan leaves no copies of its own.
    SecureWipe(needles, 4096);
    SecureWipe(chunk, chunkSize);
    VirtualFree(needles, 0, MEM_RELEASE);
    VirtualFree(chunk, 0, MEM_RELEASE);
    return found;
}

TEST_F(PageEventsTest, PersonalPasswordLeavesNoCopyInMemory) {
    const char* host = "memory.example.net";
    // Starts from a site with no stored settings, so the dialog treats it as new.
    RegDeleteTreeA(HKEY_CURRENT_USER, SiteKey(host).c_str());
    {
        FakeDocument page(L"http://memory.example.net/login");
        FakeInput field(&page, {{L"type", L"password"}, {L"name", L"pw"}, {L"value", L""}});
        // A new site is in personal-password mode: OK puts the personal password itself into
        // the field. It is typed a character at a time, as a user does.
        EXPECT_TRUE(FireWatching(
            L"Quorvane Pro",
            [](HWND dialog) {
                HWND edit = GetDlgItem(dialog, IDC_PERSONAL_PASSWORD);
                // Sent one WM_CHAR at a time, so the test never builds the whole marker as a
                // string of its own.
                for (std::size_t i = 0; i < kMarkerLength; ++i)
                    SendMessageW(edit, WM_CHAR, MarkerChar(i), 0);
                Click(dialog, IDOK);
            },
            1048, field));
        // A reference into the fake's map, so the wipe below reaches the stored copy itself.
        std::wstring& value = field.attributes[L"value"];
        ASSERT_EQ(kMarkerLength, value.size());
        for (std::size_t i = 0; i < kMarkerLength; ++i)
            ASSERT_TRUE(value[i] == MarkerChar(i)) << i;
        // The page is left: its own copy of the field's value goes with it.
        SecureWipe(&value[0], value.size() * sizeof(wchar_t));
        field.attributes.clear();
    }
    // The next page's password field, filled: focusing it opens nothing.
    FakeDocument next(L"http://next.example.net/");
    FakeInput filled(&next, {{L"type", L"password"}, {L"name", L"pw"}, {L"value", L"z"}});
    // A second page whose field is not empty: the sink gets another focus event and opens no
    // dialog.
    EXPECT_FALSE(FireWatching(
        L"Quorvane Pro", [](HWND) {}, 1048, filled));

    // Runs after both pages, so any copy still held by the dialog, the sink or the fakes is
    // reported with its address.
    const std::vector<std::string> found = FindMarker();
    EXPECT_TRUE(found.empty()) << found.size() << " copies, the first " << found.front();
    RegDeleteTreeA(HKEY_CURRENT_USER, SiteKey(host).c_str());
}

} // namespace
} // namespace qv::test

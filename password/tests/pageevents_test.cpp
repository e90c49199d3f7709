// The document event sink under Wine with fake page objects: the events go through MSHTML's
// interfaces into the real dialogs and message box, driven from a second thread.
#include "dialogtestsupport.h"

#include "doceventhandler.h"
#include "htmlfakes.h"
#include "password_resource.h"

#include <wrl/client.h>

#include <map>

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

class FakeDocument : public FakeIHTMLDocument2Base {
public:
    explicit FakeDocument(const wchar_t* url) : url_(url) {}
    QV_FAKE_IUNKNOWN(&__uuidof(IHTMLDocument), &__uuidof(IHTMLDocument2))
    IFACEMETHODIMP get_URL(BSTR* p) override {
        *p = SysAllocString(url_);
        return S_OK;
    }

private:
    const wchar_t* url_;
};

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
        if (V_VT(&value) != VT_BSTR || flags != 0)
            return E_INVALIDARG;
        attributes[name] = V_BSTR(&value);
        ++writes;
        return S_OK;
    }
    IFACEMETHODIMP get_document(IDispatch** p) override {
        document_->AddRef();
        *p = document_;
        return S_OK;
    }
    IFACEMETHODIMP get_parentElement(IHTMLElement** p) override {
        *p = nullptr;
        return S_OK;
    }

    std::map<std::wstring, std::wstring> attributes;
    int writes = 0;

private:
    FakeDocument* document_;
};

class FakeEvent : public FakeIHTMLEventObjBase {
public:
    FakeEvent(FakeInput* source, LONG keyCode) : source_(source), keyCode_(keyCode) {}
    QV_FAKE_IUNKNOWN(&__uuidof(IHTMLEventObj))
    IFACEMETHODIMP get_srcElement(IHTMLElement** p) override {
        source_->AddRef();
        *p = source_;
        return S_OK;
    }
    IFACEMETHODIMP get_keyCode(LONG* p) override { return *p = keyCode_, S_OK; }
    IFACEMETHODIMP put_returnValue(VARIANT v) override {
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
        ASSERT_EQ(S_OK, CreateDocEventHandler(nullptr, &gesture, IID_PPV_ARGS(&sink)));
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, SiteKey("other.example.org").c_str());
        DialogTest::TearDown();
    }

    HRESULT Fire(DISPID id, FakeInput& input, LONG keyCode = 0, bool* cancelled = nullptr) {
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
        std::thread watcher([&] {
            HWND window = WaitForDialog(caption, 1500);
            if (!window)
                return;
            came = true;
            steps(window);
        });
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Fire(id, input, keyCode, cancelled));
        watcher.join();
        return came;
    }

    long gesture = 0;
    ComPtr<IDispatch> sink;
};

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
            EXPECT_EQ("Base (example.com)", Text(dialog, IDC_BASE_SITE));
            ConfirmSitePassword(dialog);
        },
        1048, password));
    EXPECT_EQ(L"AOp4zGu0Pm4jh6vh", password.attributes[L"value"]);

    // The first keystroke into a newly focused field warns; Yes and OK swallow the key.
    FakeInput second(&shop, {{L"type", L"password"}, {L"name", L"pw2"}, {L"value", L"x"}});
    EXPECT_FALSE(FireWatching(
        L"Quorvane Pro", [](HWND) {}, 1048, second));
    bool cancelled = false;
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
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(L"x", second.attributes[L"value"]); // the field itself is left alone
    // No further warning, not for the next key nor for Enter.
    EXPECT_FALSE(FireWatching(
        L"Warning", [](HWND) {}, -603, second, 'b', &cancelled));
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
    EXPECT_TRUE(FireWatching(
        L"Quorvane Pro Notice", [](HWND notice) { Click(notice, IDOK); }, -600, otherSubmit));
    EXPECT_EQ(1, password.writes);
    EXPECT_EQ(1u, shop.refs);
    EXPECT_EQ(1u, password.refs);
}

} // namespace
} // namespace qv::test

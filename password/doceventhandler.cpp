#include "doceventhandler.h"

#include "password_resource.h"
#include "passworddialogs.h"
#include "passwordstate.h"
#include "passwordwatcher.h"
#include "resourcemodule.h"
#include "sitesettings.h"
#include "textbuf.h"
#include "textconv.h"
#include "url.h"

#include <mshtml.h>
#include <wrl/client.h>

#include <string>

using Microsoft::WRL::ComPtr;

namespace qv {
namespace {

// The document events this sink is connected to (HTMLDocumentEvents2).
const IID kHtmlDocumentEvents2 = {
    0x3050f613, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

constexpr DISPID kOnFocusIn = 1048;
constexpr DISPID kOnFocusOut = 1049;
constexpr DISPID kOnKeyPress = -603;
constexpr DISPID kOnDoubleClick = -601;
constexpr DISPID kOnClick = -600;
constexpr DISPID kOnMouseDown = -605;

// A page's wide text as a bounded ANSI copy (the conversion code page).
void ToAnsi(const wchar_t* text, UINT length, char* out, std::size_t outSize) {
    out[0] = '\0';
    if (!text || length == 0)
        return;
    const int needed = WideCharToMultiByte(ConversionCodePage(), 0, text, static_cast<int>(length),
                                           nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return;
    std::string ansi(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(ConversionCodePage(), 0, text, static_cast<int>(length), &ansi[0], needed,
                        nullptr, nullptr);
    CopyText(out, outSize, ansi.c_str(), ansi.size());
    // The text may be a field's value: nothing of it stays behind in freed memory.
    SecureWipe(&ansi[0], ansi.size());
}

class Bstr {
public:
    explicit Bstr(BSTR text = nullptr) : text_(text) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* Receive() { return &text_; }
    BSTR Get() const { return text_; }
    UINT Length() const { return SysStringLen(text_); }

private:
    BSTR text_;
};

Bstr* FromAnsi(const char* text, Bstr* out) {
    const int length = MultiByteToWideChar(ConversionCodePage(), 0, text, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    *out->Receive() = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (!out->Get())
        return nullptr;
    MultiByteToWideChar(ConversionCodePage(), 0, text, -1, out->Get(), length);
    return out;
}

class HtmlElement : public WatchedElement {
public:
    explicit HtmlElement(ComPtr<IHTMLElement> element) : element_(std::move(element)) {}

    bool TagName(char* out, std::size_t outSize) override {
        Bstr tag;
        if (FAILED(element_->get_tagName(tag.Receive())) || !tag.Get())
            return false;
        ToAnsi(tag.Get(), tag.Length(), out, outSize);
        return true;
    }

    bool Attribute(const char* name, char* out, std::size_t outSize) override {
        out[0] = '\0';
        Bstr wideName;
        if (!FromAnsi(name, &wideName))
            return false;
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = element_->getAttribute(wideName.Get(), 0, &value);
        if (SUCCEEDED(hr) && V_VT(&value) != VT_BSTR && V_VT(&value) != VT_NULL &&
            V_VT(&value) != VT_EMPTY)
            hr = VariantChangeType(&value, &value, 0, VT_BSTR);
        const bool found = SUCCEEDED(hr) && V_VT(&value) == VT_BSTR;
        if (found) {
            ToAnsi(V_BSTR(&value), SysStringLen(V_BSTR(&value)), out, outSize);
            SecureWipe(V_BSTR(&value), SysStringByteLen(V_BSTR(&value)));
        }
        VariantClear(&value);
        return found;
    }

    bool SetValue(const char* text) override {
        Bstr name(SysAllocString(L"value"));
        Bstr wide;
        if (!name.Get() || !FromAnsi(text, &wide))
            return false;
        VARIANT value;
        VariantInit(&value);
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = wide.Get(); // still owned by `wide`
        const bool set = SUCCEEDED(element_->setAttribute(name.Get(), value, 0));
        // The page holds its own copy; ours of the password goes before it is freed.
        SecureWipe(wide.Get(), wide.Length() * sizeof(wchar_t));
        return set;
    }

    bool SiteHost(char* out, std::size_t outSize) override {
        out[0] = '\0';
        ComPtr<IDispatch> document;
        ComPtr<IHTMLDocument2> html;
        if (FAILED(element_->get_document(&document)) || !document || FAILED(document.As(&html)))
            return false;
        Bstr url;
        if (FAILED(html->get_URL(url.Receive())) || !url.Get())
            return false;
        const int needed =
            WideCharToMultiByte(ConversionCodePage(), 0, url.Get(), static_cast<int>(url.Length()),
                                nullptr, 0, nullptr, nullptr);
        if (needed <= 0)
            return url.Length() == 0; // a document without an address has no host
        std::string ansi(static_cast<std::size_t>(needed), '\0');
        WideCharToMultiByte(ConversionCodePage(), 0, url.Get(), static_cast<int>(url.Length()),
                            &ansi[0], needed, nullptr, nullptr);
        // Empty for a page without a host (a local file, a blank page) or with a refused one.
        SiteHostOfUrl(ansi, out, outSize);
        return true;
    }

    std::unique_ptr<WatchedElement> Parent() override {
        ComPtr<IHTMLElement> parent;
        if (FAILED(element_->get_parentElement(&parent)) || !parent)
            return nullptr;
        return std::unique_ptr<WatchedElement>(new (std::nothrow) HtmlElement(parent));
    }

private:
    ComPtr<IHTMLElement> element_;
};

// The dialogs and the message box, over the browser window.
class DialogActions : public WatcherActions {
public:
    explicit DialogActions(HWND owner) : owner_(owner) {}

    bool OpenSitePasswordDialog(const char* siteHost) override {
        return SitePasswordDialog(owner_, siteHost);
    }
    bool ConfirmTypingWarning() override {
        char text[512] = {}, title[64] = {};
        LoadStringA(ResourceModule(), IDS_TYPING_WARNING, text, sizeof text);
        LoadStringA(ResourceModule(), IDS_TYPING_WARNING_TITLE, title, sizeof title);
        return MessageBoxA(owner_, text, title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
    void ShowTransmitNotice() override { TransmitNotice(owner_); }
    std::uint32_t ReadProtected(const char* siteHost) override {
        DWORD value = kDefaultProtected;
        ReadSiteDword(siteHost, kProtectedValue, kDefaultProtected, &value);
        return value;
    }

private:
    HWND owner_;
};

// The event object passed as the first argument.
ComPtr<IHTMLEventObj> EventOf(const DISPPARAMS* params) {
    ComPtr<IHTMLEventObj> event;
    if (params->cArgs < 1 || !params->rgvarg)
        return event;
    const VARIANT& arg = params->rgvarg[params->cArgs - 1];
    if (V_VT(&arg) == VT_DISPATCH && V_DISPATCH(&arg))
        V_DISPATCH(&arg)->QueryInterface(IID_PPV_ARGS(&event));
    return event;
}

std::unique_ptr<HtmlElement> SourceOf(IHTMLEventObj* event) {
    ComPtr<IHTMLElement> source;
    if (FAILED(event->get_srcElement(&source)) || !source)
        return nullptr;
    return std::unique_ptr<HtmlElement>(new (std::nothrow) HtmlElement(source));
}

} // namespace

HRESULT CreateDocEventHandler(HWND owner, long* userGesture, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPtr<IDocEventHandler> sink;
    HRESULT hr = CDocEventHandler::CreateInstance(IID_PPV_ARGS(&sink));
    if (FAILED(hr))
        return hr;
    static_cast<CDocEventHandler*>(sink.Get())->Attach(owner, userGesture);
    return sink->QueryInterface(riid, out);
}

const InterfaceEntry* CDocEventHandler::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CDocEventHandler, IDocEventHandler),
        QV_INTERFACE_ENTRY_VIA(CDocEventHandler, IDispatch, IDocEventHandler),
        QV_INTERFACE_ENTRY_IID(&kHtmlDocumentEvents2, CDocEventHandler, IDocEventHandler),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

IFACEMETHODIMP CDocEventHandler::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO*, UINT*) {
    if (!params)
        return E_INVALIDARG;
    if (!result)
        return E_POINTER;
    PasswordWatchState& state = WatchState();
    if (id == kOnFocusOut) {
        OnFieldBlur(state);
        return DISP_E_MEMBERNOTFOUND;
    }
    if (id != kOnFocusIn && id != kOnKeyPress && id != kOnDoubleClick && id != kOnClick &&
        id != kOnMouseDown)
        return DISP_E_MEMBERNOTFOUND;

    // Any failed query ends the handling quietly; the page then gets the event unchanged.
    ComPtr<IHTMLEventObj> event = EventOf(params);
    if (!event)
        return DISP_E_MEMBERNOTFOUND;
    if (id == kOnMouseDown) {
        long button = 0;
        if (FAILED(event->get_button(&button)))
            return DISP_E_MEMBERNOTFOUND;
        if (button == 0) {
            if (userGesture_)
                *userGesture_ = 0;
            return S_OK;
        }
    }
    std::unique_ptr<HtmlElement> source = SourceOf(event.Get());
    if (!source)
        return DISP_E_MEMBERNOTFOUND;
    DialogActions actions(owner_);
    switch (id) {
    case kOnFocusIn:
        OnFieldFocus(state, *source, actions);
        break;
    case kOnKeyPress: {
        long keyCode = 0;
        if (FAILED(event->get_keyCode(&keyCode)))
            break;
        if (OnFieldKeyPress(state, *source, keyCode, actions)) {
            // The typed character must not reach the field.
            VARIANT no;
            VariantInit(&no);
            V_VT(&no) = VT_BOOL;
            V_BOOL(&no) = VARIANT_FALSE;
            event->put_returnValue(no);
        }
        break;
    }
    case kOnDoubleClick:
        OnFieldDoubleClick(state, *source, actions);
        break;
    case kOnClick:
        OnPageClick(state, *source, actions);
        break;
    case kOnMouseDown: {
        long button = 1;
        event->get_button(&button);
        long gesture = userGesture_ ? *userGesture_ : 0;
        OnMousePress(*source, button, gesture);
        if (userGesture_)
            *userGesture_ = gesture;
        break;
    }
    default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace qv

/*
 * Implements the browser-side COM objects an add-on talks to: a WebBrowser with its client site,
 * the page document and its window, and element, style, collection and event objects over a parsed
 * Node tree. CWebBrowser holds the current CDocument; its navigation methods only log, set
 * readyState_ and queue the request with Host. Element, style and collection objects are made
 * fresh on each call and carry the document together with Node pointers from its tree. CWindow is
 * a member of CDocument and forwards its reference counting to it, so a reference to either keeps
 * both alive. Calls that are not modelled go to ReportUnexpectedCall and get E_NOTIMPL or a
 * not-found code.
 */
#include "hostobjects.h"

#include "host.h"

#include <exdispid.h>
#include <mshtmdid.h>
#include <shlguid.h>

#include <cstdlib>

namespace qvhost {

// ---- CClientSite -----------------------------------------------------------------------

IFACEMETHODIMP CClientSite::QueryInterface(REFIID riid, void** out) {
    // QiFromTable maps each listed IID to that interface's offset inside CClientSite, so
    // IDocHostUIHandler and IOleCommandTarget are answered by this same object; the null entry
    // ends the table.
    static const QiEntry table[] = {
        {&IID_IOleClientSite, OffsetOf<IOleClientSite, CClientSite>()},
        {&IID_IDocHostUIHandler, OffsetOf<IDocHostUIHandler, CClientSite>()},
        {&IID_IOleCommandTarget, OffsetOf<IOleCommandTarget, CClientSite>()},
        {nullptr, 0}};
    return QiFromTable(this, table, riid, out);
}

IFACEMETHODIMP CClientSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_FALSE; // the browser shows its own menu
}
// Zero flags ask for no special host UI behaviour; a null pointer gets E_POINTER and nothing is
// written.
IFACEMETHODIMP CClientSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info)
        return E_POINTER;
    info->dwFlags = 0;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}
IFACEMETHODIMP CClientSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
    return S_OK;
}
IFACEMETHODIMP CClientSite::HideUI() {
    return S_OK;
}
IFACEMETHODIMP CClientSite::UpdateUI() {
    return S_OK;
}
IFACEMETHODIMP CClientSite::EnableModeless(BOOL) {
    return S_OK;
}
IFACEMETHODIMP CClientSite::OnDocWindowActivate(BOOL) {
    return S_OK;
}
IFACEMETHODIMP CClientSite::OnFrameWindowActivate(BOOL) {
    return S_OK;
}
IFACEMETHODIMP CClientSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}
// S_FALSE means the key was not handled here, so default accelerator processing goes on.
IFACEMETHODIMP CClientSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) {
    return S_FALSE;
}
// No registry override: the key is nulled and S_FALSE returned.
IFACEMETHODIMP CClientSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key)
        *key = nullptr;
    return S_FALSE;
}
IFACEMETHODIMP CClientSite::GetDropTarget(IDropTarget*, IDropTarget** out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}
// No external object. CWindow::get_external lands here when the add-on has not installed its own
// UI handler, so window.external is null.
IFACEMETHODIMP CClientSite::GetExternal(IDispatch** out) {
    if (out)
        *out = nullptr;
    return S_FALSE;
}
// S_FALSE with a null result leaves the address untranslated.
IFACEMETHODIMP CClientSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out)
        *out = nullptr;
    return S_FALSE;
}
IFACEMETHODIMP CClientSite::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out)
        *out = nullptr;
    return S_FALSE;
}
// No command group is known here, and Exec refuses every command.
IFACEMETHODIMP CClientSite::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) {
    return OLECMDERR_E_UNKNOWNGROUP;
}
IFACEMETHODIMP CClientSite::Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) {
    return OLECMDERR_E_NOTSUPPORTED;
}

// ---- CWebBrowser -----------------------------------------------------------------------

CWebBrowser::CWebBrowser(BrowserWindow* window, bool top)
    : window_(window), top_(top), events_(static_cast<IWebBrowser2*>(this), this,
                                          DIID_DWebBrowserEvents2, "DWebBrowserEvents2"),
      site_(static_cast<IWebBrowser2*>(this)) {}

CWebBrowser::~CWebBrowser() = default;

// IWebBrowserApp, IWebBrowser and IDispatch share the IWebBrowser2 vtable because IWebBrowser2
// derives from them.
IFACEMETHODIMP CWebBrowser::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {
        {&IID_IWebBrowser2, OffsetOf<IWebBrowser2, CWebBrowser>()},
        {&IID_IWebBrowserApp, OffsetOf<IWebBrowser2, CWebBrowser>()},
        {&IID_IWebBrowser, OffsetOf<IWebBrowser2, CWebBrowser>()},
        {&IID_IDispatch, OffsetOf<IWebBrowser2, CWebBrowser>()},
        {&IID_IConnectionPointContainer, OffsetOf<IConnectionPointContainer, CWebBrowser>()},
        {&IID_IServiceProvider, OffsetOf<IServiceProvider, CWebBrowser>()},
        {nullptr, 0}};
    return QiFromTable(this, table, riid, out);
}

IFACEMETHODIMP CWebBrowser::Navigate(BSTR url, VARIANT*, VARIANT* targetFrame, VARIANT*, VARIANT*) {
    if (!url)
        return E_INVALIDARG;
    // The length comes from SysStringLen, so the text is copied in full even if it holds embedded
    // nulls.
    std::wstring text(url, SysStringLen(url));
    // The target "_blank" (any letter case) opens the address in a new window; no target
    // navigates this browser.
    std::string target;
    // VT_EMPTY and VT_ERROR are how an omitted optional argument arrives, so both count as no
    // target; any other target that cannot be turned into text is refused.
    if (targetFrame && V_VT(targetFrame) != VT_EMPTY && V_VT(targetFrame) != VT_ERROR &&
        !VariantText(targetFrame, target))
        return E_INVALIDARG;
    if (!target.empty()) {
        Host::Get().Log("add-on calls Navigate(\"%s\", target \"%s\")", NarrowBstr(url).c_str(),
                        target.c_str());
        // lstrcmpiA compares without regard to case, so "_BLANK" also opens a new window; any
        // other frame name is reported and refused.
        if (lstrcmpiA(target.c_str(), "_blank") != 0) {
            ReportUnexpectedCall("IWebBrowser2::Navigate to a named frame");
            return E_NOTIMPL;
        }
        // readyState_ is left alone here, because this browser itself does not navigate.
        Host::Get().QueueNavigation(this, text, true);
        return S_OK;
    }
    Host::Get().Log("add-on calls Navigate(\"%s\")", NarrowBstr(url).c_str());
    // Busy from here on: get_Busy reports true in every state except READYSTATE_COMPLETE.
    readyState_ = READYSTATE_LOADING;
    Host::Get().QueueNavigation(this, text);
    return S_OK;
}

// The target and flags are ignored, so Navigate2 always navigates this browser; the address must
// convert to text or E_INVALIDARG is returned.
IFACEMETHODIMP CWebBrowser::Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    std::string text;
    if (!VariantText(url, text))
        return E_INVALIDARG;
    Host::Get().Log("add-on calls Navigate2(\"%s\")", text.c_str());
    readyState_ = READYSTATE_LOADING;
    Host::Get().QueueNavigation(this, Widen(text));
    return S_OK;
}

// Reloading queues the current location_ again, the same way Navigate queues a new address.
IFACEMETHODIMP CWebBrowser::Refresh() {
    Host::Get().Log("page reloaded: %s", Narrow(location_.c_str()).c_str());
    readyState_ = READYSTATE_LOADING;
    Host::Get().QueueNavigation(this, location_);
    return S_OK;
}

// Before any page is set there is no document: S_FALSE with a null pointer. Otherwise the
// document's IDispatch is returned with a reference for the caller.
IFACEMETHODIMP CWebBrowser::get_Document(IDispatch** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!document_)
        return S_FALSE;
    return document_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CWebBrowser::get_HWND(SHANDLE_PTR* out) {
    if (!out)
        return E_POINTER;
    *out = reinterpret_cast<SHANDLE_PTR>(window_->hwnd);
    return S_OK;
}

IFACEMETHODIMP CWebBrowser::get_LocationURL(BSTR* out) {
    return ReturnBstr(location_, out);
}

IFACEMETHODIMP CWebBrowser::get_ReadyState(READYSTATE* out) {
    if (!out)
        return E_POINTER;
    *out = readyState_;
    return S_OK;
}

// Every state but READYSTATE_COMPLETE counts as busy, READYSTATE_INTERACTIVE included.
IFACEMETHODIMP CWebBrowser::get_Busy(VARIANT_BOOL* out) {
    if (!out)
        return E_POINTER;
    *out = readyState_ == READYSTATE_COMPLETE ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// top_ comes from the constructor; browsers made for frames report false.
IFACEMETHODIMP CWebBrowser::get_TopLevelContainer(VARIANT_BOOL* out) {
    if (!out)
        return E_POINTER;
    *out = top_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

IFACEMETHODIMP CWebBrowser::EnumConnectionPoints(IEnumConnectionPoints** out) {
    ReportUnexpectedCall("IConnectionPointContainer::EnumConnectionPoints (browser)");
    return E_NOTIMPL;
}

// DWebBrowserEvents2 is the only connection point, so any other IID fails in FindPoint.
IFACEMETHODIMP CWebBrowser::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
    ConnectionPoint* points[] = {&events_};
    return FindPoint(points, 1, riid, out);
}

// The top-level browser services are all answered with a browser object; other services get
// E_NOINTERFACE with a null pointer.
IFACEMETHODIMP CWebBrowser::QueryService(REFGUID service, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(service, SID_STopLevelBrowser) || IsEqualGUID(service, SID_SWebBrowserApp) ||
        IsEqualGUID(service, IID_IWebBrowser2)) {
        // Frames answer for the browser of their window.
        if (!top_ && window_->browser)
            return window_->browser->QueryInterface(riid, out);
        return QueryInterface(riid, out);
    }
    return E_NOINTERFACE;
}

// Only assigns; the old document is not shut down here, which is DropDocument's job.
void CWebBrowser::SetDocument(CDocument* doc) {
    document_ = doc;
}

void CWebBrowser::DropDocument() {
    // The document is moved out first, so document_ is already null while Shutdown runs, and the
    // local ComPtr keeps the object alive until this method returns. The connection count that
    // Shutdown returns is ignored here.
    ComPtr<CDocument> doc = std::move(document_);
    if (!doc)
        return;
    // Connections an add-on still holds on the old page are its to undo (or to leak, which
    // the end-of-run check reports).
    doc->Shutdown();
}

// ---- CWindow ---------------------------------------------------------------------------

CWindow::CWindow(CDocument* doc)
    : doc_(doc),
      events_(static_cast<IHTMLWindow2*>(this), this, DIID_HTMLWindowEvents2, "HTMLWindowEvents2") {
}

// IHTMLFramesCollection2 is the base of IHTMLWindow2, so it maps to the same vtable.
IFACEMETHODIMP CWindow::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {
        {&IID_IHTMLWindow2, OffsetOf<IHTMLWindow2, CWindow>()},
        {&IID_IHTMLFramesCollection2, OffsetOf<IHTMLWindow2, CWindow>()},
        {&IID_IDispatch, OffsetOf<IHTMLWindow2, CWindow>()},
        {&IID_IConnectionPointContainer, OffsetOf<IConnectionPointContainer, CWindow>()},
        {nullptr, 0}};
    return QiFromTable(this, table, riid, out);
}

IFACEMETHODIMP_(ULONG) CWindow::AddRef() {
    // The window is a member of its CDocument and has no count of its own; every reference to the
    // window is a reference to the document.
    return static_cast<IHTMLDocument2*>(doc_)->AddRef();
}
IFACEMETHODIMP_(ULONG) CWindow::Release() {
    return static_cast<IHTMLDocument2*>(doc_)->Release();
}

// The text is stored on the BrowserWindow, so it outlives the document and survives navigation; a
// null BSTR clears it. put_status writes the same slot.
IFACEMETHODIMP CWindow::put_defaultStatus(BSTR text) {
    BrowserWindow* w = doc_->browser()->window();
    w->status = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    Host::Get().Log("status text: \"%s\"", NarrowBstr(text).c_str());
    return S_OK;
}

IFACEMETHODIMP CWindow::get_defaultStatus(BSTR* out) {
    return ReturnBstr(doc_->browser()->window()->status, out);
}

IFACEMETHODIMP CWindow::put_status(BSTR text) {
    return put_defaultStatus(text);
}
IFACEMETHODIMP CWindow::get_status(BSTR* out) {
    return get_defaultStatus(out);
}

IFACEMETHODIMP CWindow::get_document(IHTMLDocument2** out) {
    if (!out)
        return E_POINTER;
    *out = doc_;
    // This goes to the document's count through the forwarding AddRef, which matches the document
    // pointer handed out.
    AddRef();
    return S_OK;
}

IFACEMETHODIMP CWindow::get_external(IDispatch** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A UI handler the add-on installed with SetUIHandler takes precedence; without one the client
    // site answers, and it gives null.
    IDocHostUIHandler* handler = doc_->uiHandler();
    if (handler)
        return handler->GetExternal(out);
    return doc_->browser()->clientSite().GetExternal(out);
}

IFACEMETHODIMP CWindow::EnumConnectionPoints(IEnumConnectionPoints** out) {
    ReportUnexpectedCall("IConnectionPointContainer::EnumConnectionPoints (window)");
    return E_NOTIMPL;
}

IFACEMETHODIMP CWindow::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
    ConnectionPoint* points[] = {&events_};
    return FindPoint(points, 1, riid, out);
}

// ---- CDocument -------------------------------------------------------------------------

CDocument::CDocument(CWebBrowser* browser, const std::wstring& url, std::unique_ptr<Node> root)
    : browser_(browser), url_(url), root_(std::move(root)), window_(this),
      events_(static_cast<IHTMLDocument2*>(this), this, DIID_HTMLDocumentEvents2,
              "HTMLDocumentEvents2"),
      propertyNotify_(static_cast<IHTMLDocument2*>(this), this, IID_IPropertyNotifySink,
                      "IPropertyNotifySink") {}

CDocument::~CDocument() = default;

// IParseDisplayName maps to IOleContainer's vtable because IOleContainer derives from it;
// IHTMLDocument and IDispatch share IHTMLDocument2's.
IFACEMETHODIMP CDocument::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {
        {&IID_IHTMLDocument2, OffsetOf<IHTMLDocument2, CDocument>()},
        {&IID_IHTMLDocument, OffsetOf<IHTMLDocument2, CDocument>()},
        {&IID_IDispatch, OffsetOf<IHTMLDocument2, CDocument>()},
        {&IID_IConnectionPointContainer, OffsetOf<IConnectionPointContainer, CDocument>()},
        {&IID_IOleObject, OffsetOf<IOleObject, CDocument>()},
        {&IID_ICustomDoc, OffsetOf<ICustomDoc, CDocument>()},
        {&IID_IOleContainer, OffsetOf<IOleContainer, CDocument>()},
        {&IID_IParseDisplayName, OffsetOf<IOleContainer, CDocument>()},
        {nullptr, 0}};
    return QiFromTable(this, table, riid, out);
}

IFACEMETHODIMP CDocument::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO*, UINT*) {
    // Only a get of the readyState property is served. A readyState_ of 0 or more overrides;
    // otherwise complete_ decides, e.g. readyState_ -1 with complete_ false gives
    // READYSTATE_LOADING.
    if (id == DISPID_READYSTATE && (flags & DISPATCH_PROPERTYGET)) {
        if (!result)
            return E_POINTER;
        VariantInit(result);
        V_VT(result) = VT_I4;
        V_I4(result) = readyState_ >= 0 ? readyState_
                                        : static_cast<LONG>(complete_ ? READYSTATE_COMPLETE
                                                                      : READYSTATE_LOADING);
        return S_OK;
    }
    char what[96];
    // The fixed text plus a long fits well inside 96 characters.
    wsprintfA(what, "IHTMLDocument2.IDispatch::Invoke(dispid %ld)", static_cast<long>(id));
    ReportUnexpectedCall(what);
    return DISP_E_MEMBERNOTFOUND;
}

IFACEMETHODIMP CDocument::get_all(IHTMLElementCollection** out) {
    if (!out)
        return E_POINTER;
    std::vector<Node*> nodes;
    // The collection is a snapshot of the element list at call time, in CollectElements' order;
    // nodes added later do not appear in it.
    CollectElements(root_.get(), nodes);
    *out = new (std::nothrow) CElementCollection(this, std::move(nodes));
    return *out ? S_OK : E_OUTOFMEMORY;
}

IFACEMETHODIMP CDocument::get_body(IHTMLElement** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Frame pages have a FRAMESET where other pages have a BODY, so that tag is tried second; if
    // neither exists the answer is S_FALSE with null.
    Node* body = FindElement(root_.get(), "BODY");
    if (!body)
        body = FindElement(root_.get(), "FRAMESET");
    if (!body)
        return S_FALSE;
    return CElement::Create(this, body, IID_IHTMLElement, reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CDocument::get_URL(BSTR* out) {
    return ReturnBstr(url_, out);
}

IFACEMETHODIMP CDocument::get_readyState(BSTR* out) {
    // Unlike Invoke, the string form looks only at complete_ and ignores a readyState_ override.
    return ReturnBstr(std::wstring(complete_ ? L"complete" : L"loading"), out);
}

IFACEMETHODIMP CDocument::get_parentWindow(IHTMLWindow2** out) {
    if (!out)
        return E_POINTER;
    *out = &window_;
    AddRef();
    return S_OK;
}

IFACEMETHODIMP CDocument::get_location(IHTMLLocation** out) {
    ReportUnexpectedCall("IHTMLDocument2::get_location");
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

IFACEMETHODIMP CDocument::EnumConnectionPoints(IEnumConnectionPoints** out) {
    ReportUnexpectedCall("IConnectionPointContainer::EnumConnectionPoints (document)");
    return E_NOTIMPL;
}

IFACEMETHODIMP CDocument::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
    // Both document events and IPropertyNotifySink can be advised on the document.
    ConnectionPoint* points[] = {&events_, &propertyNotify_};
    return FindPoint(points, 2, riid, out);
}

IFACEMETHODIMP CDocument::GetClientSite(IOleClientSite** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Shutdown resets browser_, so once the document has been dropped this fails with E_FAIL.
    if (!browser_)
        return E_FAIL;
    return browser_->clientSite().QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CDocument::SetUIHandler(IDocHostUIHandler* handler) {
    // A null handler removes the add-on's handler; CWindow::get_external consults whatever is
    // stored here.
    uiHandler_ = handler;
    Host::Get().Log("add-on %s the page's UI handler", handler ? "installs" : "removes");
    return S_OK;
}

namespace {

// Enumerates the frames' WebBrowser objects.
class CEnumUnknown final : public IEnumUnknown {
    QVHOST_REFCOUNT(CEnumUnknown)
public:
    explicit CEnumUnknown(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        static const QiEntry table[] = {{&IID_IEnumUnknown, 0}, {nullptr, 0}};
        return QiFromTable(static_cast<IEnumUnknown*>(this), table, riid, out);
    }
    // Up to count items are copied, each AddRef'd for the caller. Example: three items, next_ 2
    // and count 2 give one item, *fetched 1 and S_FALSE.
    IFACEMETHODIMP Next(ULONG count, IUnknown** out, ULONG* fetched) override {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        while (n < count && next_ < items_.size()) {
            out[n] = items_[next_++].Get();
            out[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    IFACEMETHODIMP Skip(ULONG count) override {
        // next_ may move past the end: the result is then S_FALSE, and Next returns nothing until
        // Reset.
        next_ += count;
        return next_ <= items_.size() ? S_OK : S_FALSE;
    }
    IFACEMETHODIMP Reset() override {
        next_ = 0;
        return S_OK;
    }
    IFACEMETHODIMP Clone(IEnumUnknown** out) override {
        ReportUnexpectedCall("IEnumUnknown::Clone");
        return E_NOTIMPL;
    }

private:
    ~CEnumUnknown() = default;
    LiveObject live_;
    std::vector<ComPtr<IUnknown>> items_;
    std::size_t next_ = 0;
};

} // namespace

IFACEMETHODIMP CDocument::EnumObjects(DWORD flags, IEnumUnknown** out) {
    if (!out)
        return E_POINTER;
    std::vector<ComPtr<IUnknown>> items;
    // Frames' browsers are listed only for OLECONTF_EMBEDDINGS; any other flags give an empty
    // enumeration.
    if (flags & OLECONTF_EMBEDDINGS)
        for (Frame& f : frames_)
            items.push_back(static_cast<IWebBrowser2*>(f.browser.Get()));
    *out = new (std::nothrow) CEnumUnknown(std::move(items));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::size_t CDocument::Shutdown() {
    // Connections stay with the document: whoever still holds it may unadvise them, and
    // they go with it when its last reference does.
    std::size_t left = events_.count() + propertyNotify_.count() + window_.events().count();
    std::vector<Frame> frames;
    // frames_ is emptied before the child browsers drop their documents, so each child's Shutdown
    // runs against this document with no frames left; this nests through every frame level.
    frames.swap(frames_);
    for (Frame& f : frames)
        f.browser->DropDocument();
    // Releasing the handler and the browser breaks the references this document holds;
    // GetClientSite fails from here on.
    uiHandler_.Reset();
    browser_.Reset();
    return left;
}

// ---- CStyle ----------------------------------------------------------------------------

IFACEMETHODIMP CStyle::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {{&IID_IHTMLStyle, 0}, {&IID_IDispatch, 0}, {nullptr, 0}};
    return QiFromTable(static_cast<IHTMLStyle*>(this), table, riid, out);
}
IFACEMETHODIMP CStyle::put_visibility(BSTR v) {
    // Styles live on the Node, so a new CStyle from a later get_style sees them; NoteStyleSet
    // records the CSS name, e.g. "width" for pixelWidth.
    node_->visibility = NarrowBstr(v);
    node_->NoteStyleSet("visibility");
    return S_OK;
}
IFACEMETHODIMP CStyle::get_visibility(BSTR* out) {
    return ReturnBstr(node_->visibility, out);
}
IFACEMETHODIMP CStyle::put_pixelWidth(LONG v) {
    node_->pixelWidth = v;
    node_->NoteStyleSet("width");
    return S_OK;
}
IFACEMETHODIMP CStyle::get_pixelWidth(LONG* out) {
    if (!out)
        return E_POINTER;
    *out = node_->pixelWidth;
    return S_OK;
}
IFACEMETHODIMP CStyle::put_pixelHeight(LONG v) {
    node_->pixelHeight = v;
    node_->NoteStyleSet("height");
    return S_OK;
}
IFACEMETHODIMP CStyle::get_pixelHeight(LONG* out) {
    if (!out)
        return E_POINTER;
    *out = node_->pixelHeight;
    return S_OK;
}

// ---- CElement --------------------------------------------------------------------------

HRESULT CElement::Create(CDocument* doc, Node* node, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // QueryInterface takes the caller's reference and the Release that follows balances the one
    // held since construction, so an unsupported riid frees the object and returns the failure.
    auto* e = new (std::nothrow) CElement(doc, node);
    if (!e)
        return E_OUTOFMEMORY;
    HRESULT hr = e->QueryInterface(riid, out);
    static_cast<IHTMLElement*>(e)->Release();
    return hr;
}

IFACEMETHODIMP CElement::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {{&IID_IHTMLElement, OffsetOf<IHTMLElement, CElement>()},
                                    {&IID_IDispatch, OffsetOf<IHTMLElement, CElement>()},
                                    {nullptr, 0}};
    // The generic interfaces are tried first; the tag-specific ones are checked only when the
    // table has no match.
    HRESULT hr = QiFromTable(this, table, riid, out);
    if (hr != E_NOINTERFACE)
        return hr;
    // The element-specific interfaces only for their own tags.
    const std::string& tag = node_->tag;
    IUnknown* specific = nullptr;
    // Tags are stored in upper case, so asking a DIV for IHTMLImgElement gives E_NOINTERFACE.
    if (tag == "OBJECT" && IsEqualIID(riid, IID_IHTMLObjectElement))
        specific = static_cast<IHTMLObjectElement*>(this);
    else if (tag == "EMBED" && IsEqualIID(riid, IID_IHTMLEmbedElement))
        specific = static_cast<IHTMLEmbedElement*>(this);
    else if (tag == "IMG" && IsEqualIID(riid, IID_IHTMLImgElement))
        specific = static_cast<IHTMLImgElement*>(this);
    if (!specific)
        return E_NOINTERFACE;
    specific->AddRef();
    *out = specific;
    return S_OK;
}

IFACEMETHODIMP CElement::get_tagName(BSTR* out) {
    return ReturnBstr(node_->tag, out);
}

IFACEMETHODIMP CElement::get_parentElement(IHTMLElement** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The root is the only node without a parent: S_OK with a null pointer.
    if (!node_->parent)
        return S_OK; // the HTML element has no parent
    return Create(doc_.Get(), node_->parent, IID_IHTMLElement, reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CElement::get_document(IDispatch** out) {
    if (!out)
        return E_POINTER;
    return doc_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CElement::getAttribute(BSTR name, LONG, VARIANT* out) {
    if (!out)
        return E_POINTER;
    VariantInit(out);
    // The flags argument is ignored. A missing attribute gives VT_NULL with S_OK, and a present
    // one is copied as a BSTR.
    const std::string* value = node_->Attribute(NarrowBstr(name));
    if (!value) {
        V_VT(out) = VT_NULL;
        return S_OK;
    }
    V_VT(out) = VT_BSTR;
    return ReturnBstr(*value, &V_BSTR(out));
}

IFACEMETHODIMP CElement::setAttribute(BSTR name, VARIANT value, LONG) {
    std::string text;
    // Any value that converts to text is stored as text, e.g. a number is stored as its digits;
    // the flags argument is ignored.
    if (!VariantText(&value, text))
        return E_INVALIDARG;
    std::string key = NarrowBstr(name);
    node_->SetAttribute(key, text);
    Host::Get().Log("add-on sets %s %s=\"%s\"", node_->tag.c_str(), key.c_str(), text.c_str());
    return S_OK;
}

IFACEMETHODIMP CElement::get_style(IHTMLStyle** out) {
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) CStyle(doc_.Get(), node_);
    return *out ? S_OK : E_OUTOFMEMORY;
}

IFACEMETHODIMP CElement::get_id(BSTR* out) {
    const std::string* id = node_->Attribute("id");
    return ReturnBstr(id ? *id : std::string(), out);
}

IFACEMETHODIMP CElement::get_classid(BSTR* out) {
    const std::string* v = node_->Attribute("classid");
    return ReturnBstr(v ? *v : std::string(), out);
}

// As a browser does, the address is resolved against the page's.
IFACEMETHODIMP CElement::get_src(BSTR* out) {
    const std::string* v = node_->Attribute("src");
    // A missing or empty src stays empty and is not resolved against the page.
    if (!v || v->empty())
        return ReturnBstr(std::string(), out);
    return ReturnBstr(Host::ResolveUrl(doc_->url(), *v), out);
}

HRESULT CElement::Dimension(const char* name, LONG* out) {
    if (!out)
        return E_POINTER;
    const std::string* v = node_->Attribute(name);
    *out = v ? std::strtol(v->c_str(), nullptr, 10) : 0;
    return S_OK;
}

IFACEMETHODIMP CElement::get_width(LONG* out) {
    return Dimension("width", out);
}
IFACEMETHODIMP CElement::get_height(LONG* out) {
    return Dimension("height", out);
}

// ---- CElementCollection ----------------------------------------------------------------

IFACEMETHODIMP CElementCollection::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {
        {&IID_IHTMLElementCollection, 0}, {&IID_IDispatch, 0}, {nullptr, 0}};
    return QiFromTable(static_cast<IHTMLElementCollection*>(this), table, riid, out);
}

IFACEMETHODIMP CElementCollection::get_length(LONG* out) {
    if (!out)
        return E_POINTER;
    *out = static_cast<LONG>(nodes_.size());
    return S_OK;
}

IFACEMETHODIMP CElementCollection::item(VARIANT name, VARIANT, IDispatch** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    VARIANT index;
    VariantInit(&index);
    // Only values that convert to a number are served, e.g. the string "2" becomes index 2; a name
    // lookup is reported and refused.
    if (FAILED(VariantChangeType(&index, &name, 0, VT_I4))) {
        ReportUnexpectedCall("IHTMLElementCollection::item by name");
        return E_INVALIDARG;
    }
    LONG i = V_I4(&index);
    if (i < 0 || static_cast<std::size_t>(i) >= nodes_.size())
        return S_OK; // null, as the browser answers past the end
    return CElement::Create(doc_.Get(), nodes_[static_cast<std::size_t>(i)], IID_IDispatch,
                            reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CElementCollection::tags(VARIANT tag, IDispatch** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::string name;
    if (!VariantText(&tag, name))
        return E_INVALIDARG;
    // The tag is upper-cased to match the stored tags, so "img" finds IMG. The result is a new
    // collection over the matching nodes of the same document.
    name = ToUpper(name);
    std::vector<Node*> matching;
    for (Node* n : nodes_)
        if (n->tag == name)
            matching.push_back(n);
    auto* c = new (std::nothrow) CElementCollection(doc_.Get(), std::move(matching));
    if (!c)
        return E_OUTOFMEMORY;
    *out = c;
    return S_OK;
}

// ---- CEventObj -------------------------------------------------------------------------

IFACEMETHODIMP CEventObj::QueryInterface(REFIID riid, void** out) {
    static const QiEntry table[] = {{&IID_IHTMLEventObj, 0}, {&IID_IDispatch, 0}, {nullptr, 0}};
    return QiFromTable(static_cast<IHTMLEventObj*>(this), table, riid, out);
}

IFACEMETHODIMP CEventObj::get_srcElement(IHTMLElement** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // An event without a source node gives null with S_OK.
    if (!source_)
        return S_OK;
    return CElement::Create(doc_.Get(), source_, IID_IHTMLElement, reinterpret_cast<void**>(out));
}

IFACEMETHODIMP CEventObj::get_keyCode(LONG* out) {
    if (!out)
        return E_POINTER;
    *out = keyCode_;
    return S_OK;
}

IFACEMETHODIMP CEventObj::put_keyCode(LONG v) {
    // A later get_keyCode returns the value the add-on wrote.
    keyCode_ = v;
    return S_OK;
}

IFACEMETHODIMP CEventObj::get_button(LONG* out) {
    if (!out)
        return E_POINTER;
    *out = button_;
    return S_OK;
}

IFACEMETHODIMP CEventObj::get_type(BSTR* out) {
    return ReturnBstr(type_, out);
}

IFACEMETHODIMP CEventObj::put_returnValue(VARIANT v) {
    Host::Get().Log("add-on sets the event's return value");
    // The copy is kept for Allowed to judge whether the default action goes ahead.
    return VariantCopy(&returnValue_, &v);
}

IFACEMETHODIMP CEventObj::get_returnValue(VARIANT* out) {
    if (!out)
        return E_POINTER;
    VariantInit(out);
    return VariantCopy(out, &returnValue_);
}

IFACEMETHODIMP CEventObj::put_cancelBubble(VARIANT_BOOL) {
    // Accepted and ignored; there is no bubbling to stop.
    return S_OK;
}

IFACEMETHODIMP CEventObj::get_shiftKey(VARIANT_BOOL* out) {
    if (!out)
        return E_POINTER;
    *out = (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

IFACEMETHODIMP CEventObj::get_ctrlKey(VARIANT_BOOL* out) {
    if (!out)
        return E_POINTER;
    *out = (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

IFACEMETHODIMP CEventObj::get_altKey(VARIANT_BOOL* out) {
    if (!out)
        return E_POINTER;
    *out = (GetAsyncKeyState(VK_MENU) & 0x8000) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

bool CEventObj::Allowed() const {
    VARIANT b;
    VariantInit(&b);
    // With no return value set, or one that does not convert to a boolean, the action is allowed.
    // Only a value converting to false blocks it, e.g. VT_BOOL false or VT_I4 0.
    if (V_VT(&returnValue_) == VT_EMPTY)
        return true;
    if (FAILED(VariantChangeType(&b, const_cast<VARIANT*>(&returnValue_), 0, VT_BOOL)))
        return true;
    return V_BOOL(&b) != VARIANT_FALSE;
}

} // namespace qvhost

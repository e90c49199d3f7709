// The COM objects of the browser host: the WebBrowser side (browser, client site) and the
// page side (document, window, elements, styles, collections, event objects).
#pragma once

#include "comsupport.h"
#include "dom.h"
#include "loudbases.h"

#include <memory>
#include <string>
#include <vector>

namespace qvhost {

// Declares the COM objects the browser host gives an add-on: one WebBrowser per top-level window
// or frame with its client site, and on the page side a document that owns its window object, plus
// elements, styles, element collections and event objects built over the document's Node tree. The
// page objects each keep a counted CDocument, so the document and the node tree that their Node
// pointers point into stay alive while any of them is held. The browser and its document refer to
// each other through ComPtr fields, and each frame of a document holds its own CWebBrowser, whose
// document holds frames in turn. hostpage.cpp drives these objects: it finds nodes through root()
// and frames(), fires events through events() and propertyNotify(), and reads uiHandler() and
// clientSite().
struct BrowserWindow;
class CDocument;

// What the document's IOleObject reports as its client site: the browser's own UI handler
// and command target, which an add-on may install itself in front of and forward to.
class CClientSite final : public LoudIOleClientSite,
                          public LoudIDocHostUIHandler,
                          public LoudIOleCommandTarget {
public:
    // The site has no reference count of its own: AddRef and Release go to owner_, so the site
    // lives exactly as long as that object.
    explicit CClientSite(IUnknown* owner) : owner_(owner) {}
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    IFACEMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    IFACEMETHODIMP_(ULONG) Release() override { return owner_->Release(); }

    // IDocHostUIHandler: the browser's defaults.
    IFACEMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override;
    IFACEMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    IFACEMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                          IOleInPlaceUIWindow*) override;
    IFACEMETHODIMP HideUI() override;
    IFACEMETHODIMP UpdateUI() override;
    IFACEMETHODIMP EnableModeless(BOOL) override;
    IFACEMETHODIMP OnDocWindowActivate(BOOL) override;
    IFACEMETHODIMP OnFrameWindowActivate(BOOL) override;
    IFACEMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override;
    IFACEMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override;
    IFACEMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    IFACEMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override;
    IFACEMETHODIMP GetExternal(IDispatch** out) override;
    IFACEMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
    IFACEMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override;
    // IOleCommandTarget: the browser supports none of the commands an add-on may send on.
    IFACEMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override;
    IFACEMETHODIMP Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) override;

private:
    // Held without a reference: the site is a member of its owner (CWebBrowser keeps one as
    // site_), so a counted reference would keep the owner alive through itself.
    IUnknown* owner_;
};

// One WebBrowser object: the top-level browser of a window, or the browser of a frame.
class CWebBrowser final : public LoudIWebBrowser2,
                          public IConnectionPointContainer,
                          public IServiceProvider {
    QVHOST_REFCOUNT(CWebBrowser)
public:
    // top is true for a window's top-level browser and false for a frame's; Click in hostpage.cpp
    // passes 0 to Navigate for a top browser and 1 for a frame browser.
    CWebBrowser(BrowserWindow* window, bool top);
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;

    // IWebBrowser2, the part an add-on uses.
    IFACEMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                            VARIANT* headers) override;
    IFACEMETHODIMP Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                             VARIANT* headers) override;
    // Reloads the current page: the transcript says "page reloaded", then the page is
    // navigated to again.
    IFACEMETHODIMP Refresh() override;
    IFACEMETHODIMP get_Document(IDispatch** out) override;
    IFACEMETHODIMP get_HWND(SHANDLE_PTR* out) override;
    IFACEMETHODIMP get_LocationURL(BSTR* out) override;
    IFACEMETHODIMP get_ReadyState(READYSTATE* out) override;
    IFACEMETHODIMP get_Busy(VARIANT_BOOL* out) override;
    IFACEMETHODIMP get_TopLevelContainer(VARIANT_BOOL* out) override;
    // IConnectionPointContainer
    IFACEMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
    IFACEMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
    // IServiceProvider: the top-level browser and the WebBrowser application.
    IFACEMETHODIMP QueryService(REFGUID service, REFIID riid, void** out) override;

    BrowserWindow* window() const { return window_; }
    bool top() const { return top_; }
    // Null while no page is shown; ScriptError, ScriptExternal, ReadyState and ExpectUiHandler
    // check for that before they use the document.
    CDocument* document() const { return document_.Get(); }
    void SetDocument(CDocument* doc);
    const std::wstring& location() const { return location_; }
    void SetLocation(const std::wstring& url) { location_ = url; }
    void SetReadyState(READYSTATE s) { readyState_ = s; }
    // The connection point that the browser's event sinks advise on.
    ConnectionPoint& events() { return events_; }
    // ScriptError uses this site as the IOleCommandTarget when the page has no UI handler, or its
    // handler has no command target.
    CClientSite& clientSite() { return site_; }
    // Drops the document (and its frames); called when navigating away or closing.
    void DropDocument();

private:
    // Private, so code outside the class can neither delete the object nor create it on the stack.
    ~CWebBrowser();
    LiveObject live_;
    BrowserWindow* window_;
    bool top_;
    std::wstring location_;
    READYSTATE readyState_ = READYSTATE_UNINITIALIZED;
    // The document holds this browser back in its browser_ field, so neither is freed while the
    // other keeps its reference.
    ComPtr<CDocument> document_;
    ConnectionPoint events_;
    CClientSite site_;
};

class CDocument;

// The window object of a document; part of the document (same reference count).
class CWindow final : public LoudIHTMLWindow2, public IConnectionPointContainer {
public:
    // doc is the document that has this window as its member.
    explicit CWindow(CDocument* doc);
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    IFACEMETHODIMP_(ULONG) AddRef() override;
    IFACEMETHODIMP_(ULONG) Release() override;
    IFACEMETHODIMP put_defaultStatus(BSTR text) override;
    IFACEMETHODIMP get_defaultStatus(BSTR* out) override;
    IFACEMETHODIMP put_status(BSTR text) override;
    IFACEMETHODIMP get_status(BSTR* out) override;
    IFACEMETHODIMP get_document(IHTMLDocument2** out) override;
    IFACEMETHODIMP get_external(IDispatch** out) override;
    IFACEMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
    IFACEMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
    ConnectionPoint& events() { return events_; }

private:
    // Uncounted: the window is a member of this document and ends with it, so AddRef and Release
    // have no object of their own to keep alive.
    CDocument* doc_;
    ConnectionPoint events_;
};

class CDocument final : public LoudIHTMLDocument2,
                        public IConnectionPointContainer,
                        public LoudIOleObject,
                        public LoudICustomDoc,
                        public LoudIOleContainer {
    QVHOST_REFCOUNT(CDocument)
public:
    // Takes ownership of root, the node tree that root() exposes and that FindElementIn in
    // hostpage.cpp searches.
    CDocument(CWebBrowser* browser, const std::wstring& url, std::unique_ptr<Node> root);
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;

    // IDispatch: readyState as a property (DISPID_READYSTATE).
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;
    // IHTMLDocument2
    IFACEMETHODIMP get_all(IHTMLElementCollection** out) override;
    IFACEMETHODIMP get_body(IHTMLElement** out) override;
    IFACEMETHODIMP get_URL(BSTR* out) override;
    IFACEMETHODIMP get_readyState(BSTR* out) override;
    IFACEMETHODIMP get_parentWindow(IHTMLWindow2** out) override;
    IFACEMETHODIMP get_location(IHTMLLocation** out) override;
    // IConnectionPointContainer
    IFACEMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
    IFACEMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
    // IOleObject
    IFACEMETHODIMP GetClientSite(IOleClientSite** out) override;
    // ICustomDoc
    IFACEMETHODIMP SetUIHandler(IDocHostUIHandler* handler) override;
    // IOleContainer: the frames' WebBrowser objects are its embeddings.
    IFACEMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** out) override;

    // Click in hostpage.cpp follows a link only when this is non-null.
    CWebBrowser* browser() const { return browser_.Get(); }
    Node* root() const { return root_.get(); }
    const std::wstring& url() const { return url_; }
    bool complete() const { return complete_; }
    void SetComplete(bool c) { complete_ = c; }
    // What readyState reads from now on (ready-state); by default it follows complete().
    void SetReadyState(LONG state) { readyState_ = state; }
    CWindow& window() { return window_; }
    ConnectionPoint& events() { return events_; }
    // After SetReadyState, the ready-state command sends OnChanged(DISPID_READYSTATE) to each sink
    // advised here that answers IPropertyNotifySink.
    ConnectionPoint& propertyNotify() { return propertyNotify_; }
    // Null until an add-on calls SetUIHandler; ScriptError asks it for IOleCommandTarget before it
    // falls back to the browser's client site, and ExpectUiHandler reports whether it is set.
    IDocHostUIHandler* uiHandler() const { return uiHandler_.Get(); }
    // One frame of the page: node is the frame's element in this document's tree and browser is
    // the frame's own WebBrowser, whose document FindElementIn searches after this one, in the
    // order of this vector.
    struct Frame {
        Node* node;
        ComPtr<CWebBrowser> browser;
    };
    std::vector<Frame>& frames() { return frames_; }
    // Ends the document: frames and the UI handler dropped. Returns the number of
    // connections that were still made.
    std::size_t Shutdown();

private:
    ~CDocument();
    LiveObject live_;
    ComPtr<CWebBrowser> browser_;
    std::wstring url_;
    std::unique_ptr<Node> root_;
    bool complete_ = false;
    LONG readyState_ = -1;
    CWindow window_;
    ConnectionPoint events_;
    ConnectionPoint propertyNotify_;
    ComPtr<IDocHostUIHandler> uiHandler_;
    std::vector<Frame> frames_;
};

// A style object over one node of a document's tree.
class CStyle final : public LoudIHTMLStyle {
    QVHOST_REFCOUNT(CStyle)
public:
    CStyle(CDocument* doc, Node* node) : doc_(doc), node_(node) {}
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    IFACEMETHODIMP put_visibility(BSTR v) override;
    IFACEMETHODIMP get_visibility(BSTR* out) override;
    IFACEMETHODIMP put_pixelWidth(LONG v) override;
    IFACEMETHODIMP get_pixelWidth(LONG* out) override;
    IFACEMETHODIMP put_pixelHeight(LONG v) override;
    IFACEMETHODIMP get_pixelHeight(LONG* out) override;

private:
    ~CStyle() = default;
    LiveObject live_;
    // The counted document keeps its node tree, and so node_, alive for as long as the style
    // lives.
    ComPtr<CDocument> doc_;
    Node* node_;
};

// One object answers IHTMLElement and the object, embed and img element interfaces for the same
// node, so get_src, get_width and get_height serve both embed and img callers.
class CElement final : public LoudIHTMLElement,
                       public LoudIHTMLObjectElement,
                       public LoudIHTMLEmbedElement,
                       public LoudIHTMLImgElement {
    QVHOST_REFCOUNT(CElement)
public:
    CElement(CDocument* doc, Node* node) : doc_(doc), node_(node) {}
    static HRESULT Create(CDocument* doc, Node* node, REFIID riid, void** out);
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    // IHTMLElement
    IFACEMETHODIMP get_tagName(BSTR* out) override;
    IFACEMETHODIMP get_parentElement(IHTMLElement** out) override;
    IFACEMETHODIMP get_document(IDispatch** out) override;
    IFACEMETHODIMP getAttribute(BSTR name, LONG flags, VARIANT* out) override;
    IFACEMETHODIMP setAttribute(BSTR name, VARIANT value, LONG flags) override;
    IFACEMETHODIMP get_style(IHTMLStyle** out) override;
    IFACEMETHODIMP get_id(BSTR* out) override;
    // IHTMLObjectElement
    IFACEMETHODIMP get_classid(BSTR* out) override;
    // IHTMLEmbedElement and IHTMLImgElement
    IFACEMETHODIMP get_src(BSTR* out) override;
    IFACEMETHODIMP get_width(LONG* out) override;
    IFACEMETHODIMP get_height(LONG* out) override;

    // The node in the document's tree that this element stands for.
    Node* node() const { return node_; }

private:
    ~CElement() = default;
    HRESULT Dimension(const char* name, LONG* out);
    LiveObject live_;
    ComPtr<CDocument> doc_;
    Node* node_;
};

class CElementCollection final : public LoudIHTMLElementCollection {
    QVHOST_REFCOUNT(CElementCollection)
public:
    // The node list is moved in, so the collection keeps the set of nodes it was built with; doc_
    // keeps the tree they point into alive.
    CElementCollection(CDocument* doc, std::vector<Node*> nodes)
        : doc_(doc), nodes_(std::move(nodes)) {}
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    IFACEMETHODIMP get_length(LONG* out) override;
    IFACEMETHODIMP item(VARIANT name, VARIANT index, IDispatch** out) override;
    IFACEMETHODIMP tags(VARIANT tag, IDispatch** out) override;

private:
    ~CElementCollection() = default;
    LiveObject live_;
    ComPtr<CDocument> doc_;
    // Pointers into doc_'s tree, in the order they were given.
    std::vector<Node*> nodes_;
};

class CEventObj final : public LoudIHTMLEventObj {
    QVHOST_REFCOUNT(CEventObj)
public:
    // type is copied into the wstring type_, so the caller's string need not outlive the event;
    // FirePageEvent's callers pass 0 for a keyCode or button the event does not have.
    CEventObj(CDocument* doc, Node* source, const wchar_t* type, LONG keyCode, LONG button)
        : doc_(doc), source_(source), type_(type), keyCode_(keyCode), button_(button) {
        // VariantInit leaves returnValue_ VT_EMPTY, so the VariantClear in the destructor always
        // works on a valid variant, even if no sink ever wrote a return value.
        VariantInit(&returnValue_);
    }
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    IFACEMETHODIMP get_srcElement(IHTMLElement** out) override;
    IFACEMETHODIMP get_keyCode(LONG* out) override;
    IFACEMETHODIMP put_keyCode(LONG v) override;
    IFACEMETHODIMP get_button(LONG* out) override;
    IFACEMETHODIMP get_type(BSTR* out) override;
    IFACEMETHODIMP put_returnValue(VARIANT v) override;
    IFACEMETHODIMP get_returnValue(VARIANT* out) override;
    IFACEMETHODIMP put_cancelBubble(VARIANT_BOOL v) override;
    IFACEMETHODIMP get_shiftKey(VARIANT_BOOL* out) override;
    IFACEMETHODIMP get_ctrlKey(VARIANT_BOOL* out) override;
    IFACEMETHODIMP get_altKey(VARIANT_BOOL* out) override;

    // False when a sink set the return value to false (the default action is cancelled).
    bool Allowed() const;
    LONG keyCode() const { return keyCode_; }

private:
    ~CEventObj() { VariantClear(&returnValue_); }
    LiveObject live_;
    ComPtr<CDocument> doc_;
    // The element the event happened on; it points into doc_'s tree, which doc_ keeps alive.
    Node* source_;
    std::wstring type_;
    LONG keyCode_;
    LONG button_;
    VARIANT returnValue_;
};

} // namespace qvhost

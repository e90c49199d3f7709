// A small browser helper object that exercises the browser host the way a real add-on
// does: browser events, page sinks per frame, the UI handler, the status text, message
// boxes, element attributes and styles. Two marker elements make it misbehave on purpose:
// id "call-unexpected" makes it call a method the host does not offer, id "leak" makes it
// keep a page reference, so the tests can prove that the host catches both. Focusing the
// element with id "settings" opens a small settings dialog for the host's dialog steps.
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <docobj.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <wrl/client.h>

#include <new>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// {6A0E2C1B-3F4D-4E5A-9B8C-7D6E5F4A3B2C}
const CLSID CLSID_HostTestAddOn = {
    0x6a0e2c1b, 0x3f4d, 0x4e5a, {0x9b, 0x8c, 0x7d, 0x6e, 0x5f, 0x4a, 0x3b, 0x2c}};
// Must spell the same GUID as CLSID_HostTestAddOn: registration writes this text, while
// DllGetClassObject compares the binary value.
const wchar_t kClsidText[] = L"{6A0E2C1B-3F4D-4E5A-9B8C-7D6E5F4A3B2C}";
// Registration adds the CLSID text as a subkey under this key in HKEY_LOCAL_MACHINE, the list from
// which the browser loads helper objects.
const wchar_t kAddOnKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";

// Set in DllMain and used both as the instance for the settings dialog and to find this DLL's path
// for registration.
HINSTANCE g_module;
// g_objects counts live AddOn and DocSink objects through Object, and g_locks counts factory
// references and LockServer locks; DllCanUnloadNow needs both at zero.
volatile LONG g_objects = 0;
volatile LONG g_locks = 0;

// Takes over a reference the caller already owns, without AddRef, so an object new'ed with a count
// of 1 is released when the ComPtr goes; a null p gives an empty ComPtr.
template <typename T> ComPtr<T> Adopt(T* p) {
    ComPtr<T> c;
    *c.GetAddressOf() = p;
    return c;
}

// The settings dialog: a check box (101) that shows a note (106) while it is cleared, two
// radio buttons (102, 103), a password edit masked with '#' (104), a plain edit (105), a list
// box (107: red, green, blue) and a combo box with an edit field (108: alpha, beta) whose picks
// the plain edit reports, OK.
enum {
    // The same ids name the controls in the template ShowSettings builds and are matched in
    // SettingsProc.
    kCheck = 101,
    kRadioA = 102,
    kRadioB = 103,
    kSecret = 104,
    kPlain = 105,
    kNote = 106,
    kColours = 107,
    kLetters = 108
};

// Shows in the plain edit which entry the list or combo box `id` has selected.
void ReportPick(HWND dlg, int id) {
    // Only the list box and the combo box call this; the flag picks the LB_ or CB_ message family.
    const bool list = id == kColours;
    // Nothing selected gives -1 (LB_ERR or CB_ERR), which skips the copy and reports an empty
    // entry.
    LRESULT index = SendDlgItemMessageW(dlg, id, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    wchar_t entry[64] = {};
    // The length check keeps the text plus its terminator inside the 64-character buffer; a longer
    // entry leaves the buffer empty, so only the prefix is shown.
    if (index >= 0 && SendDlgItemMessageW(dlg, id, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                          static_cast<WPARAM>(index), 0) < 64)
        SendDlgItemMessageW(dlg, id, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(entry));
    // For example, picking the second list entry shows "list: green".
    std::wstring text = (list ? L"list: " : L"combo: ") + std::wstring(entry);
    SetDlgItemTextW(dlg, kPlain, text.c_str());
}

INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    // Starts with the box checked, so the note, created without WS_VISIBLE, stays hidden. Radio B
    // is picked, '#' masks the secret edit and both lists are filled; returning TRUE lets the
    // system set the first focus.
    if (msg == WM_INITDIALOG) {
        CheckDlgButton(dlg, kCheck, BST_CHECKED);
        CheckRadioButton(dlg, kRadioA, kRadioB, kRadioB);
        SendDlgItemMessageW(dlg, kSecret, EM_SETPASSWORDCHAR, '#', 0);
        for (const wchar_t* colour : {L"red", L"green", L"blue"})
            SendDlgItemMessageW(dlg, kColours, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
        for (const wchar_t* letter : {L"alpha", L"beta"})
            SendDlgItemMessageW(dlg, kLetters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
        return TRUE;
    }
    // LBN_SELCHANGE arrives only because the list box has LBS_NOTIFY; CBN_SELENDOK comes when a
    // pick in the combo box is confirmed.
    if (msg == WM_COMMAND && ((LOWORD(wp) == kColours && HIWORD(wp) == LBN_SELCHANGE) ||
                              (LOWORD(wp) == kLetters && HIWORD(wp) == CBN_SELENDOK))) {
        ReportPick(dlg, LOWORD(wp));
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == kCheck && HIWORD(wp) == BN_CLICKED) {
        // An auto check box has already toggled itself when BN_CLICKED arrives, so the state read
        // here is the new one: cleared shows the note, checked hides it.
        ShowWindow(GetDlgItem(dlg, kNote),
                   IsDlgButtonChecked(dlg, kCheck) == BST_CHECKED ? SW_HIDE : SW_SHOW);
        return TRUE;
    }
    // Escape sends IDCANCEL, so both it and OK close the dialog; the button id becomes the result
    // that ShowSettings discards.
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    // FALSE leaves every other message to the default dialog processing.
    return FALSE;
}

// A dialog template in memory: items start on DWORD boundaries, classes are atoms.
void AddDialogItem(std::vector<WORD>& t, DWORD style, short y, WORD id, WORD atom,
                   const wchar_t* text) {
    // The vector holds WORDs, so an odd count means the next item would start 2 bytes past a DWORD
    // boundary; one padding WORD moves it to a multiple of 4 bytes from the template start.
    if (t.size() % 2)
        t.push_back(0);
    style |= WS_CHILD;
    // x, y, width and height in dialog units; every control is 10 units in, 120 wide and 12 high,
    // and only y differs.
    const short item[] = {10, y, 120, 12};
    // The style comes first, then the extended style, which is always 0 here, as two more WORDs.
    t.push_back(LOWORD(style));
    t.push_back(HIWORD(style));
    t.push_back(0);
    t.push_back(0);
    for (short v : item)
        t.push_back(static_cast<WORD>(v));
    t.push_back(id);
    // 0xFFFF followed by an atom names a predefined control class instead of a class-name string:
    // 0x0080 button, 0x0081 edit, 0x0082 static, 0x0083 list box, 0x0085 combo box.
    t.push_back(0xFFFF);
    t.push_back(atom);
    // The UTF-16 text is copied WORD by WORD and then terminated; empty text leaves just the
    // terminator.
    for (const wchar_t* c = text; *c; ++c)
        t.push_back(*c);
    t.push_back(0);
    t.push_back(0); // no creation data
}

void ShowSettings(HWND owner) {
    std::vector<WORD> t;
    // DS_SETFONT makes the dialog manager expect a point size and typeface after the title, which
    // the font fields below supply.
    const DWORD style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE;
    // Position and size of the dialog in dialog units.
    const short frame[] = {20, 20, 140, 150};
    t.push_back(LOWORD(style));
    t.push_back(HIWORD(style));
    t.push_back(0);
    t.push_back(0);
    // This count must match the nine AddDialogItem calls below.
    t.push_back(9); // items
    for (short v : frame)
        t.push_back(static_cast<WORD>(v));
    t.push_back(0); // no menu
    t.push_back(0); // the dialog class
    for (const wchar_t* c = L"Test settings"; *c; ++c)
        t.push_back(*c);
    t.push_back(0);
    // The point size, followed by the typeface name, both needed because of DS_SETFONT.
    t.push_back(8);
    for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c)
        t.push_back(*c);
    t.push_back(0);
    // The first item follows the odd-length font name; AddDialogItem pads it onto a DWORD
    // boundary.
    AddDialogItem(t, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, kCheck, 0x0080, L"Check");
    // WS_GROUP on A starts the radio group, so the auto radio buttons A and B exclude each other,
    // matching the range CheckRadioButton uses.
    AddDialogItem(t, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 20, kRadioA, 0x0080, L"A");
    AddDialogItem(t, WS_VISIBLE | BS_AUTORADIOBUTTON, 35, kRadioB, 0x0080, L"B");
    AddDialogItem(t, WS_VISIBLE | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 50, kSecret, 0x0081,
                  L"");
    AddDialogItem(t, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 65, kPlain, 0x0081, L"");
    // Style 0 leaves only WS_CHILD, so the note is created hidden until SettingsProc shows it.
    AddDialogItem(t, 0, 80, kNote, 0x0082, L"Cleared");
    AddDialogItem(t, WS_VISIBLE | BS_DEFPUSHBUTTON, 100, IDOK, 0x0080, L"OK");
    AddDialogItem(t, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 115, kColours, 0x0083, L"");
    AddDialogItem(t, WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 130, kLetters,
                  0x0085, L"");
    // The call is modal and returns only after OK or Cancel, so the event that triggered it is not
    // finished until then; the template vector stays alive for the whole call.
    DialogBoxIndirectParamW(g_module, reinterpret_cast<DLGTEMPLATE*>(t.data()), owner, SettingsProc,
                            0);
}

// A null BSTR gives empty text; SysStringLen keeps any embedded nulls.
std::wstring Text(BSTR b) {
    return b ? std::wstring(b, SysStringLen(b)) : std::wstring();
}

// Browser event arguments may come wrapped as VT_BYREF|VT_VARIANT; one level is unwrapped, and
// anything that is not a string gives empty text.
std::wstring ArgText(const VARIANT& v) {
    const VARIANT* p = &v;
    if (V_VT(p) == (VT_BYREF | VT_VARIANT))
        p = V_VARIANTREF(p);
    return V_VT(p) == VT_BSTR ? Text(V_BSTR(p)) : std::wstring();
}

// Only string values are returned; a number, a boolean or a failed lookup gives empty text, and
// the name and result are freed on every path.
std::wstring Attribute(IHTMLElement* e, const wchar_t* name) {
    VARIANT v;
    VariantInit(&v);
    BSTR n = SysAllocString(name);
    std::wstring out;
    if (SUCCEEDED(e->getAttribute(n, 0, &v)) && V_VT(&v) == VT_BSTR)
        out = Text(V_BSTR(&v));
    SysFreeString(n);
    VariantClear(&v);
    return out;
}

// If get_tagName fails, t stays null and the result is empty.
std::wstring TagName(IHTMLElement* e) {
    BSTR t = nullptr;
    e->get_tagName(&t);
    std::wstring s = Text(t);
    SysFreeString(t);
    return s;
}

// Counts each live AddOn and DocSink in g_objects from construction to destruction, so
// DllCanUnloadNow refuses while any exists.
class Object {
public:
    Object() { InterlockedIncrement(&g_objects); }
    virtual ~Object() { InterlockedDecrement(&g_objects); }
};

// Sink for one frame's document events.
class DocSink final : public IDispatch, Object {
public:
    // owner_ is the browser's window, used as the parent of the message box and the settings
    // dialog.
    explicit DocSink(HWND owner) : owner_(owner) {}
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        // The event interface is a dispinterface, so a query for DIID_HTMLDocumentEvents2 is
        // answered with the same IDispatch.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID_HTMLDocumentEvents2)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1, a reference the creator takes over through Adopt.
    IFACEMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    IFACEMETHODIMP_(ULONG) Release() override {
        LONG r = InterlockedDecrement(&refs_);
        // The destructor is private, so an object ends only here, when its last reference goes.
        if (!r)
            delete this;
        return r;
    }
    // No type information is offered; events arrive by DISPID alone.
    IFACEMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Every HTMLDocumentEvents2 event carries the event object as its single argument; calls
    // without it are answered as unknown.
    IFACEMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO*, UINT*) override {
        if (!params || params->cArgs < 1 || V_VT(&params->rgvarg[0]) != VT_DISPATCH)
            return DISP_E_MEMBERNOTFOUND;
        ComPtr<IHTMLEventObj> ev;
        if (FAILED(V_DISPATCH(&params->rgvarg[0])
                       ->QueryInterface(IID_IHTMLEventObj,
                                        reinterpret_cast<void**>(ev.GetAddressOf()))))
            return DISP_E_MEMBERNOTFOUND;
        ComPtr<IHTMLElement> src;
        if (FAILED(ev->get_srcElement(&src)) || !src)
            return DISP_E_MEMBERNOTFOUND;
        // Checked before the password case, so an input with id "settings" opens the dialog and
        // shows no message box.
        if (id == DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSIN &&
            Attribute(src.Get(), L"id") == L"settings") {
            ShowSettings(owner_);
        } else if (id == DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSIN && TagName(src.Get()) == L"INPUT" &&
                   _wcsicmp(Attribute(src.Get(), L"type").c_str(), L"password") == 0) {
            std::wstring text = L"Password field " + Attribute(src.Get(), L"name") + L" focused";
            // The message box is modal, so this event does not return until it is dismissed.
            MessageBoxW(owner_, text.c_str(), L"Test add-on", MB_OK | MB_ICONINFORMATION);
        } else if (id == DISPID_HTMLDOCUMENTEVENTS2_ONKEYPRESS) {
            LONG key = 0;
            ev->get_keyCode(&key);
            // Only a lowercase x (key code 120) is stopped: a false returnValue cancels the
            // keypress's default action, so the character is not typed.
            if (key == 'x') {
                VARIANT no;
                V_VT(&no) = VT_BOOL;
                V_BOOL(&no) = VARIANT_FALSE;
                ev->put_returnValue(no);
            }
        } else if (id == DISPID_HTMLDOCUMENTEVENTS2_ONDBLCLICK) {
            // A double click writes value="filled" onto the element that was clicked.
            BSTR name = SysAllocString(L"value");
            VARIANT v;
            V_VT(&v) = VT_BSTR;
            V_BSTR(&v) = SysAllocString(L"filled");
            src->setAttribute(name, v, 0);
            VariantClear(&v);
            SysFreeString(name);
        } else if (id == DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN) {
            // Reports the nearest link around the pressed element in the status text.
            ComPtr<IHTMLElement> e = src;
            // Climbs the parent chain until an A element or past the root; e ends null when no
            // link encloses the element, and then nothing is written.
            while (e && TagName(e.Get()) != L"A") {
                ComPtr<IHTMLElement> parent;
                e->get_parentElement(&parent);
                e = parent;
            }
            ComPtr<IDispatch> docDispatch;
            ComPtr<IHTMLDocument2> doc;
            ComPtr<IHTMLWindow2> window;
            if (e && SUCCEEDED(src->get_document(&docDispatch)) &&
                SUCCEEDED(docDispatch.As(&doc)) && SUCCEEDED(doc->get_parentWindow(&window))) {
                // The href is read as a string attribute, so a link without one reports "pressed
                // link " with nothing after it.
                std::wstring text = L"pressed link " + Attribute(e.Get(), L"href");
                BSTR b = SysAllocString(text.c_str());
                window->put_defaultStatus(b);
                SysFreeString(b);
            }
        }
        // Every path returns this, handled or not; the event is influenced only through
        // put_returnValue above.
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    // Private so that only Release can delete the sink.
    ~DocSink() override = default;
    volatile LONG refs_ = 1;
    HWND owner_;
};

// One connected document: its connection point and the cookie that Unadvise needs later.
struct FrameConnection {
    ComPtr<IConnectionPoint> point;
    // Stays 0 unless Advise succeeds; only connections that succeeded are kept.
    DWORD cookie = 0;
};

// The helper object itself. The factory creates it, the browser hands it a site, it listens to the
// browser's events, and on each DocumentComplete it attaches a DocSink to that frame's document;
// for the top page it also becomes the UI handler and command target.
class AddOn final : public IObjectWithSite,
                    public IDispatch,
                    public IDocHostUIHandler,
                    public IOleCommandTarget,
                    Object {
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IUnknown is always answered with the IObjectWithSite pointer, so every interface of the
        // object reports the same identity.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IObjectWithSite))
            *out = static_cast<IObjectWithSite*>(this);
        else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_DWebBrowserEvents2))
            *out = static_cast<IDispatch*>(this);
        else if (IsEqualIID(riid, IID_IDocHostUIHandler))
            *out = static_cast<IDocHostUIHandler*>(this);
        else if (IsEqualIID(riid, IID_IOleCommandTarget))
            *out = static_cast<IOleCommandTarget*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    IFACEMETHODIMP_(ULONG) Release() override {
        LONG r = InterlockedDecrement(&refs_);
        if (!r)
            delete this;
        return r;
    }

    // IObjectWithSite
    IFACEMETHODIMP SetSite(IUnknown* site) override {
        // A new site, or a null one at teardown, first drops all connections so the old browser
        // stops calling before browser_ is released.
        Disconnect();
        browser_.Reset();
        if (!site)
            return S_OK;
        // A site that is not a web browser leaves the add-on detached and reports E_FAIL.
        if (FAILED(site->QueryInterface(IID_IWebBrowser2,
                                        reinterpret_cast<void**>(browser_.GetAddressOf()))))
            return E_FAIL;
        SHANDLE_PTR hwnd = 0;
        browser_->get_HWND(&hwnd);
        hwnd_ = reinterpret_cast<HWND>(hwnd);
        // hwnd_ is later the owner of dialogs and message boxes, so a site without a real window
        // is refused.
        if (!IsWindow(hwnd_))
            return E_FAIL;
        ComPtr<IConnectionPointContainer> cpc;
        // A failed Advise is not reported; browserCookie_ stays 0 and Disconnect then skips
        // Unadvise.
        if (SUCCEEDED(browser_.As(&cpc)) &&
            SUCCEEDED(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &browserPoint_)))
            browserPoint_->Advise(static_cast<IDispatch*>(this), &browserCookie_);
        return S_OK;
    }
    IFACEMETHODIMP GetSite(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Without a site there is nothing to query, and E_FAIL is returned with out set to null.
        return browser_ ? browser_->QueryInterface(riid, out) : E_FAIL;
    }

    // IDispatch: DWebBrowserEvents2.
    IFACEMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                          UINT*) override {
        if (!p)
            return E_INVALIDARG;
        switch (id) {
        // BeforeNavigate2 passes its seven arguments in reverse order: rgvarg[5] is the URL and
        // rgvarg[0] the by-reference Cancel flag. A URL containing "blocked" is cancelled.
        case DISPID_BEFORENAVIGATE2:
            if (p->cArgs == 7) {
                if (ArgText(p->rgvarg[5]).find(L"blocked") != std::wstring::npos)
                    *V_BOOLREF(&p->rgvarg[0]) = VARIANT_TRUE;
                else
                    DisconnectFrames();
            }
            break;
        // NewWindow2 has two arguments and rgvarg[0] is Cancel; popups are refused while the
        // current top page's URL contains "nopopups".
        case DISPID_NEWWINDOW2:
            if (p->cArgs == 2) {
                BSTR location = nullptr;
                // If the URL cannot be read, location stays null, the text is empty and the popup
                // is allowed.
                browser_->get_LocationURL(&location);
                if (Text(location).find(L"nopopups") != std::wstring::npos)
                    *V_BOOLREF(&p->rgvarg[0]) = VARIANT_TRUE;
                SysFreeString(location);
            }
            break;
        // DocumentComplete gives the frame object in rgvarg[1] and its URL in rgvarg[0]; it fires
        // for each frame as well as for the top page.
        case DISPID_DOCUMENTCOMPLETE:
            if (p->cArgs == 2 && V_VT(&p->rgvarg[1]) == VT_DISPATCH)
                DocumentComplete(V_DISPATCH(&p->rgvarg[1]), ArgText(p->rgvarg[0]));
            break;
        // When the browser quits, all connections are dropped before it goes away.
        case DISPID_ONQUIT:
            Disconnect();
            break;
        }
        // Every event, known or not, is answered with S_OK.
        return S_OK;
    }

    // IDocHostUIHandler: everything default but script errors (below).
    IFACEMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        // S_FALSE here and from ShowUI leaves the browser's own context menu and UI in place.
        return S_FALSE;
    }
    // The structure is left as the caller filled it.
    IFACEMETHODIMP GetHostInfo(DOCHOSTUIINFO*) override { return S_OK; }
    IFACEMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                          IOleInPlaceUIWindow*) override {
        return S_FALSE;
    }
    IFACEMETHODIMP HideUI() override { return S_OK; }
    IFACEMETHODIMP UpdateUI() override { return S_OK; }
    IFACEMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    IFACEMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    IFACEMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    IFACEMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    IFACEMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_FAIL; }
    IFACEMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override { return S_OK; }
    // No external object is offered to page script.
    IFACEMETHODIMP GetExternal(IDispatch** out) override {
        *out = nullptr;
        return S_FALSE;
    }
    IFACEMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return S_FALSE; }
    IFACEMETHODIMP FilterDataObject(IDataObject*, IDataObject**) override { return S_FALSE; }
    // IOleCommandTarget: script errors are answered "keep running, no dialog".
    IFACEMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return S_OK; }
    // Any other command id is refused.
    IFACEMETHODIMP Exec(const GUID*, DWORD id, DWORD, VARIANT*, VARIANT* out) override {
        if (id != OLECMDID_SHOWSCRIPTERROR)
            return OLECMDERR_E_NOTSUPPORTED;
        // out may be null; the answer is written only when a place for it was given.
        if (out) {
            V_VT(out) = VT_BOOL;
            V_BOOL(out) = VARIANT_TRUE;
        }
        return S_OK;
    }

private:
    // Drops any connection still open when the last reference goes.
    ~AddOn() override { Disconnect(); }

    // Attaches a DocSink to every frame's document; for the top-level document only, it also
    // installs the UI handler, counts embedded objects, hides wide images, writes the status text
    // and checks the two marker ids.
    void DocumentComplete(IDispatch* frame, const std::wstring& url) {
        ComPtr<IWebBrowser2> frameBrowser;
        ComPtr<IDispatch> docDispatch;
        ComPtr<IHTMLDocument2> doc;
        // A frame whose document cannot be reached as an HTML document is skipped entirely,
        // including the status text.
        if (FAILED(frame->QueryInterface(IID_IWebBrowser2,
                                         reinterpret_cast<void**>(frameBrowser.GetAddressOf()))) ||
            FAILED(frameBrowser->get_Document(&docDispatch)) || !docDispatch ||
            FAILED(docDispatch.As(&doc)))
            return;
        ComPtr<IConnectionPointContainer> cpc;
        // Copied into frames_ only after Advise succeeds; otherwise the connection point is
        // released when c leaves scope.
        FrameConnection c;
        if (SUCCEEDED(doc.As(&cpc)) &&
            SUCCEEDED(cpc->FindConnectionPoint(DIID_HTMLDocumentEvents2, &c.point))) {
            // Adopt holds the creation reference and Advise adds the connection's own, so once
            // sink leaves scope the connection point owns the sink, and Unadvise frees it.
            auto sink = Adopt(new (std::nothrow) DocSink(hwnd_));
            if (sink && SUCCEEDED(c.point->Advise(sink.Get(), &c.cookie)))
                frames_.push_back(c);
        }
        // Two IUnknown pointers are compared because only IUnknown identity shows whether the
        // frame object is the top browser itself.
        ComPtr<IUnknown> frameId, topId;
        frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(frameId.GetAddressOf()));
        browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(topId.GetAddressOf()));
        // Sub-frames end here, after receiving their sink.
        if (frameId.Get() != topId.Get())
            return;

        // The top-level page: UI handler, frame count, hidden large images, status text.
        ComPtr<ICustomDoc> custom;
        if (SUCCEEDED(doc.As(&custom)))
            custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
        ComPtr<IOleObject> ole;
        ComPtr<IOleClientSite> clientSite;
        ComPtr<IDocHostUIHandler> defaultHandler;
        // defaultHandler is set only when the document's client site also implements
        // IDocHostUIHandler; otherwise the status text gets ", no client site".
        if (SUCCEEDED(doc.As(&ole)) && SUCCEEDED(ole->GetClientSite(&clientSite)))
            clientSite.As(&defaultHandler);
        int frames = 0;
        ComPtr<IOleContainer> container;
        ComPtr<IEnumUnknown> objects;
        // Each embedded object counts as one frame; ReleaseAndGetAddressOf drops the previous item
        // on every round.
        if (SUCCEEDED(doc.As(&container)) &&
            SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &objects))) {
            ComPtr<IUnknown> item;
            while (objects->Next(1, item.ReleaseAndGetAddressOf(), nullptr) == S_OK)
                ++frames;
        }
        int hidden = 0;
        ComPtr<IHTMLElementCollection> all;
        ComPtr<IDispatch> imagesDispatch;
        ComPtr<IHTMLElementCollection> images;
        VARIANT tag;
        V_VT(&tag) = VT_BSTR;
        V_BSTR(&tag) = SysAllocString(L"IMG");
        if (SUCCEEDED(doc->get_all(&all)) && SUCCEEDED(all->tags(tag, &imagesDispatch)) &&
            SUCCEEDED(imagesDispatch.As(&images))) {
            LONG length = 0;
            images->get_length(&length);
            // An image is hidden only when its width is above 15 pixels: width 16 is hidden, width
            // 15 is kept.
            for (LONG i = 0; i < length; ++i) {
                VARIANT index, empty;
                V_VT(&index) = VT_I4;
                V_I4(&index) = i;
                VariantInit(&empty);
                ComPtr<IDispatch> item;
                ComPtr<IHTMLImgElement> img;
                ComPtr<IHTMLElement> element;
                ComPtr<IHTMLStyle> style;
                LONG width = 0;
                // A VT_I4 index with an empty second argument picks the image by its position in
                // the collection.
                if (SUCCEEDED(images->item(index, empty, &item)) && item &&
                    SUCCEEDED(item.As(&img)) && SUCCEEDED(img->get_width(&width)) && width > 15 &&
                    SUCCEEDED(item.As(&element)) && SUCCEEDED(element->get_style(&style))) {
                    BSTR hiddenText = SysAllocString(L"hidden");
                    style->put_visibility(hiddenText);
                    SysFreeString(hiddenText);
                    // Zero size together with hidden visibility leaves the image taking no room on
                    // the page.
                    style->put_pixelHeight(0);
                    style->put_pixelWidth(0);
                    ++hidden;
                }
            }
        }
        // Frees the "IMG" string held in the variant.
        VariantClear(&tag);
        ComPtr<IHTMLWindow2> window;
        if (SUCCEEDED(doc->get_parentWindow(&window))) {
            std::wstring text = L"loaded " + url + L" with " + std::to_wstring(frames) +
                                L" frame(s), " + std::to_wstring(hidden) + L" image(s) hidden" +
                                (defaultHandler ? L"" : L", no client site");
            BSTR b = SysAllocString(text.c_str());
            window->put_defaultStatus(b);
            SysFreeString(b);
        }

        // Deliberate misbehaviour for the host's own tests.
        ComPtr<IHTMLElement> body;
        std::wstring bodyId;
        // A document without a body leaves bodyId empty, so neither marker applies.
        if (SUCCEEDED(doc->get_body(&body)) && body)
            bodyId = Attribute(body.Get(), L"id");
        if (bodyId == L"call-unexpected") {
            BSTR cookie = nullptr;
            // The cookie value is only fetched and freed; it is not used.
            doc->get_cookie(&cookie);
            SysFreeString(cookie);
        } else if (bodyId == L"leak") {
            // This reference is never balanced by a Release.
            doc->AddRef();
        }
    }

    // Unadvise releases each connection point's reference on its sink; clearing the vector
    // releases the connection points.
    void DisconnectFrames() {
        for (FrameConnection& c : frames_)
            c.point->Unadvise(c.cookie);
        frames_.clear();
    }

    // Can be called repeatedly: a second call finds no frames and a zero cookie, so it does
    // nothing more.
    void Disconnect() {
        DisconnectFrames();
        if (browserCookie_)
            browserPoint_->Unadvise(browserCookie_);
        browserCookie_ = 0;
        browserPoint_.Reset();
    }

    // Starts at 1 for the creator; Factory::CreateInstance gives that reference up after its
    // QueryInterface.
    volatile LONG refs_ = 1;
    ComPtr<IWebBrowser2> browser_;
    HWND hwnd_ = nullptr;
    // May be set even when Advise failed; browserCookie_ of 0 marks that case.
    ComPtr<IConnectionPoint> browserPoint_;
    DWORD browserCookie_ = 0;
    std::vector<FrameConnection> frames_;
};

// A single static instance that is never deleted: AddRef and Release only move g_locks and return
// fixed counts, so factory references still keep the DLL loaded.
class Factory final : public IClassFactory {
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override {
        InterlockedIncrement(&g_locks);
        return 2;
    }
    IFACEMETHODIMP_(ULONG) Release() override {
        InterlockedDecrement(&g_locks);
        return 1;
    }
    // Aggregation is not supported, so any outer object is refused.
    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* addOn = new (std::nothrow) AddOn();
        if (!addOn)
            return E_OUTOFMEMORY;
        // QueryInterface adds the caller's reference and Release drops the creation one; if the
        // query fails, the count falls to 0, the object is deleted and out stays null.
        HRESULT hr = static_cast<IObjectWithSite*>(addOn)->QueryInterface(riid, out);
        static_cast<IObjectWithSite*>(addOn)->Release();
        return hr;
    }
    IFACEMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

Factory g_factory;

// Creates or opens the key and writes a REG_SZ value (a null name writes the default value). The
// size counts the terminator in bytes: "Apartment" is 9 characters, so 20 bytes. It returns the
// Win32 error code, 0 on success.
LONG SetString(HKEY root, const std::wstring& key, const wchar_t* name, const wchar_t* value) {
    HKEY k = nullptr;
    LONG r = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    r = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return r;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    // Only this add-on's class is served, and always through the single static factory.
    if (!IsEqualCLSID(clsid, CLSID_HostTestAddOn))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() {
    // S_OK only when no AddOn or DocSink is alive and there is no factory reference or lock.
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring clsidKey = std::wstring(L"CLSID\\") + kClsidText;
    // Any nonzero error stops at the first failed write and reports SELFREG_E_CLASS; keys already
    // written stay in place.
    if (SetString(HKEY_CLASSES_ROOT, clsidKey, nullptr, L"Browser host test add-on") ||
        SetString(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", nullptr, path) ||
        SetString(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", L"ThreadingModel",
                  L"Apartment") ||
        SetString(HKEY_LOCAL_MACHINE, std::wstring(kAddOnKey) + kClsidText, nullptr, L""))
        return SELFREG_E_CLASS;
    return S_OK;
}

STDAPI DllUnregisterServer() {
    // RegDeleteKeyW removes only keys without subkeys, so InprocServer32 goes before its CLSID
    // key; results are ignored, so keys that are already gone do not fail unregistration.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(kAddOnKey) + kClsidText).c_str());
    std::wstring clsidKey = std::wstring(L"CLSID\\") + kClsidText;
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (clsidKey + L"\\InprocServer32").c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, clsidKey.c_str());
    return S_OK;
}

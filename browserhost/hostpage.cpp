// Page events: the user's actions on elements and keys, the page's script errors, and what
// the add-on made of the page's elements.
#include "host.h"

#include <mshtmdid.h>

namespace qvhost {

namespace {

WORD KeyCode(const std::string& name) {
    std::string n = ToUpper(name);
    if (n == "SHIFT")
        return VK_SHIFT;
    if (n == "CTRL" || n == "CONTROL")
        return VK_CONTROL;
    if (n == "ALT")
        return VK_MENU;
    long v = 0;
    if (ParseLong(name, v))
        return static_cast<WORD>(v);
    if (n.size() == 1)
        return static_cast<WORD>(n[0]);
    return 0;
}

void SendKey(WORD vk, bool down) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
}

} // namespace

bool Host::FirePageEvent(CDocument* doc, Node* node, DISPID id, const wchar_t* type, LONG keyCode,
                         LONG button) {
    ComPtr<CDocument> hold(doc);
    auto* ev = new (std::nothrow) CEventObj(doc, node, type, keyCode, button);
    if (!ev)
        return true;
    std::string detail;
    if (keyCode)
        detail += " key " + std::to_string(keyCode);
    if (button)
        detail += " button " + std::to_string(button);
    const std::string* name = node->Attribute("name");
    Log("page event on%s%s on %s%s", Narrow(type).c_str(), detail.c_str(), node->tag.c_str(),
        name ? (" name=" + *name).c_str() : "");
    VARIANT arg;
    V_VT(&arg) = VT_DISPATCH;
    V_DISPATCH(&arg) = ev;
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    InvokeAll(doc->events(), id, "HTMLDocumentEvents2", &params);
    bool allowed = ev->Allowed();
    ev->Release();
    if (!allowed)
        Log("the add-on cancelled the on%s event", Narrow(type).c_str());
    return allowed;
}

void Host::ScriptError(BrowserWindow& w, const std::string& message) {
    CDocument* doc = w.browser->document();
    if (!doc) {
        Fail("script-error needs a page");
        return;
    }
    Log("script error in the page: %s", message.c_str());
    ComPtr<IOleCommandTarget> target;
    if (doc->uiHandler())
        doc->uiHandler()->QueryInterface(IID_IOleCommandTarget,
                                         reinterpret_cast<void**>(target.GetAddressOf()));
    if (!target)
        target = &w.browser->clientSite();
    Var in, out;
    V_VT(&in.v) = VT_UNKNOWN;
    V_UNKNOWN(&in.v) = static_cast<IHTMLDocument2*>(doc);
    doc->AddRef();
    HRESULT hr = target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR,
                              OLECMDEXECOPT_DODEFAULT, &in.v, &out.v);
    if (SUCCEEDED(hr)) {
        bool keepRunning = V_VT(&out.v) == VT_BOOL && V_BOOL(&out.v) != VARIANT_FALSE;
        Log("script error handled without a dialog; scripts %s",
            keepRunning ? "keep running" : "stop");
        return;
    }
    std::string text = "An error has occurred in the script on this page.\r\n\r\n" + message +
                       "\r\n\r\nDo you want to continue running scripts on this page?";
    MessageBoxA(w.hwnd, text.c_str(), "Script Error", MB_YESNO | MB_ICONWARNING);
}

bool Host::Locate(const Words& words, std::size_t wordIndex, CDocument** doc, Node** node) {
    BrowserWindow* w = Current();
    if (!w || words.size() <= wordIndex || !w->browser->document())
        return false;
    if (!FindElementIn(w->browser->document(), words[wordIndex], doc, node)) {
        Fail("no element %s in the page", words[wordIndex].c_str());
        return false;
    }
    return true;
}

bool Host::FindElementIn(CDocument* doc, const std::string& selector, CDocument** docOut,
                         Node** nodeOut) {
    if (Node* n = FindElement(doc->root(), selector)) {
        *docOut = doc;
        *nodeOut = n;
        return true;
    }
    for (auto& f : doc->frames())
        if (f.browser->document() &&
            FindElementIn(f.browser->document(), selector, docOut, nodeOut))
            return true;
    return false;
}

// The window system puts SHIFT, CTRL and ALT back to what the real keyboard says whenever a
// window of the host gains focus, which can come after hold-key. A key the scenario holds
// is pressed again then, so the add-on sees it down until release-key.
void Host::ReassertHeldKeys() {
    for (WORD vk : heldKeys_)
        if (!(GetAsyncKeyState(vk) & 0x8000))
            SendKey(vk, true);
}

void Host::ReleaseHeldKeys() {
    for (WORD vk : heldKeys_)
        SendKey(vk, false);
    heldKeys_.clear();
}

// ---- Commands --------------------------------------------------------------------------

namespace {

// The page events of the user's actions on an element: SELECTOR is words[1]. An element
// that is not there fails the scenario; a window without a page does nothing.
bool Focus(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (h.Locate(a, 1, &doc, &node))
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSIN, L"focusin", 0, 0);
    return true;
}

bool Blur(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (h.Locate(a, 1, &doc, &node))
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSOUT, L"focusout", 0, 0);
    return true;
}

bool DoubleClick(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (h.Locate(a, 1, &doc, &node))
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONDBLCLICK, L"dblclick", 0, 1);
    return true;
}

bool MouseDown(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    long button = 0;
    ParseLong(a[2], button);
    if (h.Locate(a, 1, &doc, &node))
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN, L"mousedown", 0, button);
    return true;
}

// keypress SELECTOR CODE and type SELECTOR TEXT: a keypress per character; unless the add-on
// cancels it, the character goes into an input's value (Enter does not).
bool KeyPress(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (!h.Locate(a, 1, &doc, &node))
        return true;
    long code = 0;
    std::string keys =
        a[0] == "type" ? a[2] : std::string(1, static_cast<char>(ParseLong(a[2], code) ? code : 0));
    ComPtr<CDocument> hold(doc);
    for (char c : keys) {
        LONG key = static_cast<unsigned char>(c);
        if (h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONKEYPRESS, L"keypress", key,
                            0) &&
            node->tag == "INPUT" && key != 13) {
            const std::string* v = node->Attribute("value");
            node->SetAttribute("value", (v ? *v : std::string()) + c);
        }
    }
    return true;
}

// click SELECTOR and follow-link SELECTOR (the mouse goes down first, then the link is
// followed unless the add-on cancelled either event).
bool Click(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (!h.Locate(a, 1, &doc, &node))
        return true;
    bool follow = a[0] == "follow-link";
    ComPtr<CDocument> hold(doc);
    if (follow)
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN, L"mousedown", 0, 1);
    bool allowed = h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONCLICK, L"click", 0, 1);
    const std::string* type = node->Attribute("type");
    if (allowed && node->tag == "INPUT" && type && ToUpper(*type) == "SUBMIT")
        h.Log("form submitted");
    const std::string* href = node->Attribute("href");
    if (follow && allowed && href && doc->browser()) {
        ComPtr<CWebBrowser> frame(doc->browser());
        h.Navigate(*h.Current(), frame.Get(), h.ResolveUrl(doc->url(), *href),
                   frame->top() ? 0 : 1);
    }
    return true;
}

bool HoldOrReleaseKey(Host& h, const Words& a) {
    WORD vk = KeyCode(a[1]);
    if (!vk)
        return false;
    bool hold = a[0] == "hold-key";
    SendKey(vk, hold);
    if (hold)
        h.heldKeys_.push_back(vk);
    else
        for (auto it = h.heldKeys_.begin(); it != h.heldKeys_.end(); ++it)
            if (*it == vk) {
                h.heldKeys_.erase(it);
                break;
            }
    h.Log("key %u %s", vk, hold ? "held down" : "released");
    return true;
}

bool ScriptErrorCommand(Host& h, const Words& a) {
    h.ScriptError(*h.Current(), a[1]);
    return true;
}

bool ExpectValue(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (!h.Locate(a, 2, &doc, &node))
        return true;
    const std::string* v = node->Attribute("value");
    std::string value = v ? *v : std::string();
    if (value != a[3])
        h.Fail("%s holds \"%s\", expected \"%s\"", a[2].c_str(), value.c_str(), a[3].c_str());
    return true;
}

// expect hidden SELECTOR / expect visible SELECTOR: hidden is visibility hidden with no size.
bool ExpectHidden(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (!h.Locate(a, 2, &doc, &node))
        return true;
    bool hidden =
        ToLower(node->visibility) == "hidden" && node->pixelWidth == 0 && node->pixelHeight == 0;
    if (hidden != (a[1] == "hidden"))
        h.Fail("%s is %s", a[2].c_str(), hidden ? "hidden" : "not hidden");
    return true;
}

bool ExpectUiHandler(Host& h, const Words& a) {
    CDocument* doc = h.Current()->browser->document();
    bool installed = doc && doc->uiHandler();
    if (installed != (ToLower(a[2]) == "yes"))
        h.Fail("the page's UI handler is %sinstalled", installed ? "" : "not ");
    return true;
}

const CommandRow kRows[] = {
    {"focus", "SELECTOR", kNeedsWindow, Focus},
    {"blur", "SELECTOR", kNeedsWindow, Blur},
    {"keypress", "SELECTOR CODE", kNeedsWindow, KeyPress},
    {"type", "SELECTOR TEXT", kNeedsWindow, KeyPress},
    {"click", "SELECTOR", kNeedsWindow, Click},
    {"follow-link", "SELECTOR", kNeedsWindow, Click},
    {"dblclick", "SELECTOR", kNeedsWindow, DoubleClick},
    {"mousedown", "SELECTOR BUTTON", kNeedsWindow, MouseDown},
    {"hold-key", "KEY", kAnytime, HoldOrReleaseKey},
    {"release-key", "KEY", kAnytime, HoldOrReleaseKey},
    {"script-error", "TEXT", kNeedsWindow, ScriptErrorCommand},
    {"expect value", "SELECTOR TEXT", kNeedsWindow, ExpectValue},
    {"expect hidden", "SELECTOR", kNeedsWindow, ExpectHidden},
    {"expect visible", "SELECTOR", kNeedsWindow, ExpectHidden},
    {"expect ui-handler", "yes|no", kNeedsWindow, ExpectUiHandler},
};

} // namespace

CommandTable PageCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

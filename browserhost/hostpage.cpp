// Page events: the user's actions on elements and keys, the page's script errors, and what
// the add-on made of the page's elements.
#include "host.h"

#include <mshtmdid.h>

namespace qvhost {

namespace {

// Runs the page-side commands of a scenario: kRows maps each command to a handler that gets the
// Host and the command's words and returns false only when its arguments cannot be used. Element
// commands find their node through Host::Locate, which searches the current window's page and then
// its frames, and FirePageEvent wraps the action in a CEventObj, invokes every HTMLDocumentEvents2
// sink and reports whether the add-on cancelled it. Key names become virtual keys through KeyCode,
// which knows SHIFT, CTRL or CONTROL and ALT, then a number, then a single character upper-cased:
// "h" gives 'H' (0x48), while "7" gives 7, not '7'. Keys go out as real input through SendInput;
// hold-key keeps them in heldKeys_ for ReassertHeldKeys and ReleaseHeldKeys, and press-keys waits
// until the host reports its last key-up. The expect commands compare page state and report a
// mismatch through Fail.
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

// wScan is filled from the virtual key by MapVirtualKeyW, so a reader of either the virtual key or
// the scan code sees the same key; dwFlags 0 makes a key-down.
INPUT KeyInput(WORD vk, bool down) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return in;
}

// A single key-down or key-up, sent on its own rather than batched as in PressKeys.
void SendKey(WORD vk, bool down) {
    INPUT in = KeyInput(vk, down);
    SendInput(1, &in, sizeof(in));
}

} // namespace

// Returns whether the default action may go on: true unless a sink set the event's return value to
// false, and also true when the event object cannot be allocated.
bool Host::FirePageEvent(CDocument* doc, Node* node, DISPID id, const wchar_t* type, LONG keyCode,
                         LONG button) {
    // Keeps the document, and the node tree that node points into, alive while the sinks run, even
    // if a sink releases its last reference to the page.
    ComPtr<CDocument> hold(doc);
    auto* ev = new (std::nothrow) CEventObj(doc, node, type, keyCode, button);
    if (!ev)
        return true;
    std::string detail;
    // For example keyCode 13 and button 0 give " key 13", so the transcript reads "page event
    // onkeypress key 13 on INPUT name=q" for an input named q.
    if (keyCode)
        detail += " key " + std::to_string(keyCode);
    if (button)
        detail += " button " + std::to_string(button);
    const std::string* name = node->Attribute("name");
    Log("page event on%s%s on %s%s", Narrow(type).c_str(), detail.c_str(), node->tag.c_str(),
        name ? (" name=" + *name).c_str() : "");
    // The event object goes to the sinks without an extra AddRef: a sink that keeps it must AddRef
    // it, and the Release below drops the reference FirePageEvent made with new.
    VARIANT arg;
    V_VT(&arg) = VT_DISPATCH;
    V_DISPATCH(&arg) = ev;
    // One positional argument, no named ones.
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    InvokeAll(doc->events(), id, "HTMLDocumentEvents2", &params);
    // Read only after InvokeAll returns, so it reflects what the sinks left in the return value.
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
    // A UI handler that does not answer IOleCommandTarget leaves target null, so the browser's
    // client site is used, just as when no handler is installed.
    if (doc->uiHandler())
        doc->uiHandler()->QueryInterface(IID_IOleCommandTarget,
                                         reinterpret_cast<void**>(target.GetAddressOf()));
    if (!target)
        target = &w.browser->clientSite();
    Var in, out;
    V_VT(&in.v) = VT_UNKNOWN;
    // The AddRef gives the variant its own reference to the document.
    V_UNKNOWN(&in.v) = static_cast<IHTMLDocument2*>(doc);
    doc->AddRef();
    HRESULT hr = target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR,
                              OLECMDEXECOPT_DODEFAULT, &in.v, &out.v);
    if (SUCCEEDED(hr)) {
        // Out true (any VT_BOOL other than VARIANT_FALSE) means scripts keep running; any other
        // type, or false, means they stop.
        bool keepRunning = V_VT(&out.v) == VT_BOOL && V_BOOL(&out.v) != VARIANT_FALSE;
        Log("script error handled without a dialog; scripts %s",
            keepRunning ? "keep running" : "stop");
        return;
    }
    // Reached only when Exec failed, so the command was not handled by the target.
    std::string text = "An error has occurred in the script on this page.\r\n\r\n" + message +
                       "\r\n\r\nDo you want to continue running scripts on this page?";
    MessageBoxA(w.hwnd, text.c_str(), "Script Error", MB_YESNO | MB_ICONWARNING);
}

// No current window, fewer than wordIndex+1 words or no page returns false without failing; only
// an element missing from a shown page fails the scenario. wordIndex is 1 for one-word commands
// and 2 for "expect" commands, whose name takes two words.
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

// Depth first: the document's own tree, then each frame's document in frame order, recursively;
// the first match wins, so a selector that matches in both the page and a frame finds the page's
// element.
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
    // The high bit 0x8000 of GetAsyncKeyState means the key is down now; only keys found up are
    // sent again, so a key that stayed down gets no extra key-down.
    for (WORD vk : heldKeys_)
        if (!(GetAsyncKeyState(vk) & 0x8000))
            SendKey(vk, true);
}

// Sends one key-up per entry, so a key held twice gets two key-ups, then forgets every held key.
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

// Like Focus, with focusout; keyCode and button are 0.
bool Blur(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (h.Locate(a, 1, &doc, &node))
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONFOCUSOUT, L"focusout", 0, 0);
    return true;
}

// Fires with button 1 and keyCode 0.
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
    // BUTTON is a[2] and becomes the event's button; the click commands use 1.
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
    // keypress takes CODE as a number and sends the single byte it truncates to; type sends TEXT
    // byte by byte. For example, type #q ab on an INPUT whose value is "x" fires keypress 97 then
    // 98 and, if neither is cancelled, leaves "xab".
    std::string keys =
        a[0] == "type" ? a[2] : std::string(1, static_cast<char>(ParseLong(a[2], code) ? code : 0));
    ComPtr<CDocument> hold(doc);
    for (char c : keys) {
        // Through unsigned char, so bytes above 127 give key codes 128 to 255 rather than negative
        // ones.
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
    // Keeps the page alive across both events and the navigation below.
    ComPtr<CDocument> hold(doc);
    if (follow)
        h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN, L"mousedown", 0, 1);
    bool allowed = h.FirePageEvent(doc, node, DISPID_HTMLDOCUMENTEVENTS2_ONCLICK, L"click", 0, 1);
    const std::string* type = node->Attribute("type");
    // Only an INPUT whose type is submit in any case, such as "Submit", logs the submission, and
    // only when the click was not cancelled.
    if (allowed && node->tag == "INPUT" && type && ToUpper(*type) == "SUBMIT")
        h.Log("form submitted");
    const std::string* href = node->Attribute("href");
    // A plain click never navigates, even on an element with an href.
    if (follow && allowed && href && doc->browser()) {
        // The counted reference keeps the page's browser alive through Navigate; the href is
        // resolved against the page's URL, and the last argument is 0 for a top browser and 1 for
        // a frame's.
        ComPtr<CWebBrowser> frame(doc->browser());
        h.Navigate(*h.Current(), frame.Get(), h.ResolveUrl(doc->url(), *href),
                   frame->top() ? 0 : 1);
    }
    return true;
}

bool HoldOrReleaseKey(Host& h, const Words& a) {
    WORD vk = KeyCode(a[1]);
    // An unknown key name rejects the command before any input is sent.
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

// press-keys CTRL+SHIFT+H [N]: the window gets the keyboard focus, the modifiers go down,
// the key goes down N times (the later ones are auto-repeats) and up, then the modifiers
// go up; all through SendInput, so the thread's keyboard hooks see them.
bool PressKeys(Host& h, const Words& a) {
    std::vector<WORD> modifiers;
    WORD key = 0;
    std::string keys = a[1];
    // Splits KEYS at each '+': "CTRL+SHIFT+H" gives the modifiers VK_CONTROL and VK_SHIFT from the
    // first two parts and the key 'H' from the part after the last '+', where find returns npos
    // and the loop ends.
    for (std::size_t start = 0; start <= keys.size();) {
        std::size_t plus = keys.find('+', start);
        if (plus == start)
            return false;
        std::string part = keys.substr(start, plus == std::string::npos ? plus : plus - start);
        WORD vk = KeyCode(part);
        // An empty part (two '+' together or a leading '+') or a name KeyCode does not know
        // rejects the command.
        if (!vk || key)
            return false;
        if (plus == std::string::npos)
            key = vk;
        else
            modifiers.push_back(vk);
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    long times = 1;
    // N, when given, must be a number from 1 to 100; without it the key goes down once.
    if (a.size() > 2 && (!ParseLong(a[2], times) || times < 1 || times > 100))
        return false;
    HWND window = h.Current()->hwnd;
    SetForegroundWindow(window);
    SetFocus(window);
    // Lets the focus change be handled before the keys are queued.
    h.PumpUntilIdle();
    std::vector<INPUT> inputs;
    for (WORD m : modifiers)
        inputs.push_back(KeyInput(m, true));
    for (long i = 0; i < times; ++i)
        inputs.push_back(KeyInput(key, true));
    inputs.push_back(KeyInput(key, false));
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        inputs.push_back(KeyInput(*m, false));
    h.pressedKey_ = key;
    // The count starts at zero for each press; expect page-keys compares against it afterwards.
    h.pageKeys_ = 0;
    // Released last: when the window has its key-up, every key of the press has arrived.
    h.lastKeyUp_ = modifiers.empty() ? key : modifiers.front();
    h.lastKeyUpSeen_ = false;
    h.Log("keys %s pressed%s", keys.c_str(),
          times > 1 ? (" and held for " + std::to_string(times - 1) + " repeats").c_str() : "");
    // For CTRL+SHIFT+H 3 the batch is CTRL down, SHIFT down, H down three times, H up, SHIFT up,
    // CTRL up: eight inputs, with lastKeyUp_ VK_CONTROL.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // The input arrives through the window's message queue, after a trip through the X
    // server under Wine: wait for the last key-up (at most 5 s).
    DWORD start = GetTickCount();
    // GetTickCount differences are unsigned, so a wrap of the tick count does not cut the wait
    // short; each turn waits up to 10 ms for a message, then pumps.
    while (!h.lastKeyUpSeen_ && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        h.PumpUntilIdle();
    }
    if (!h.lastKeyUpSeen_)
        h.Fail("the keys never reached the window (is it the foreground window?)");
    return true;
}

bool ExpectPageKeys(Host& h, const Words& a) {
    long want = 0;
    // N is a[2] because "expect page-keys" takes words 0 and 1.
    ParseLong(a[2], want);
    if (h.pageKeys_ != want)
        h.Fail("the page got the pressed key %d time%s, expected %ld", h.pageKeys_,
               h.pageKeys_ == 1 ? "" : "s", want);
    return true;
}

// The top document's readyState changes and its property sinks are told.
bool ReadyState(Host& h, const Words& a) {
    long state = 0;
    ParseLong(a[1], state);
    // Counted so the page stays alive while the property sinks are called.
    ComPtr<CDocument> doc(h.Current()->browser->document());
    if (!doc) {
        h.Fail("the window has no page");
        return true;
    }
    doc->SetReadyState(state);
    h.Log("readyState %ld", state);
    for (auto& sink : doc->propertyNotify().Snapshot()) {
        ComPtr<IPropertyNotifySink> notify;
        // Sinks that do not answer IPropertyNotifySink are skipped.
        if (SUCCEEDED(sink.As(&notify)))
            notify->OnChanged(DISPID_READYSTATE);
    }
    return true;
}

bool Show(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (!h.Locate(a, 1, &doc, &node))
        return true;
    node->ClearStyle();
    h.Log("page script shows %s again", a[1].c_str());
    return true;
}

bool ExpectStyle(Host& h, const Words& a) {
    CDocument* doc = nullptr;
    Node* node = nullptr;
    if (!h.Locate(a, 2, &doc, &node))
        return true;
    std::string style = node->StyleText();
    // An exact, case-sensitive comparison of the whole style text with TEXT.
    if (style != a[3])
        h.Fail("%s has the style \"%s\", expected \"%s\"", a[2].c_str(), style.c_str(),
               a[3].c_str());
    return true;
}

// script-external NAME [ARG]: the page's script calls window.external.NAME(ARG); the
// transcript says what the call returned.
bool ScriptExternal(Host& h, const Words& a) {
    CDocument* doc = h.Current()->browser->document();
    if (!doc) {
        h.Fail("script-external: the window shows no page");
        return true;
    }
    ComPtr<IDispatch> external;
    HRESULT hr = doc->window().get_external(&external);
    if (FAILED(hr) || !external) {
        h.Log("window.external is not there (0x%08lx)", hr);
        return true;
    }
    std::wstring name = Widen(a[1]);
    // names points into name's buffer, which lives until the end of this function, past Invoke.
    LPOLESTR names[] = {&name[0]};
    DISPID id = DISPID_UNKNOWN;
    hr = external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        h.Log("window.external.%s is not known (0x%08lx)", a[1].c_str(), hr);
        return true;
    }
    Var arg;
    DISPPARAMS params = {nullptr, nullptr, 0, 0};
    // Without ARG the call gets no arguments; an ARG is always passed as a BSTR.
    if (a.size() > 2) {
        V_VT(&arg.v) = VT_BSTR;
        V_BSTR(&arg.v) = SysAllocString(Widen(a[2]).c_str());
        params.rgvarg = &arg.v;
        params.cArgs = 1;
    }
    Var result;
    h.Log("page script calls window.external.%s(%s)", a[1].c_str(),
          a.size() > 2 ? a[2].c_str() : "");
    hr = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result.v,
                          nullptr, nullptr);
    // Only the HRESULT is logged; the value in result is discarded with it.
    h.Log("window.external.%s returned 0x%08lx", a[1].c_str(), hr);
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
    // A node without a value attribute compares as the empty string.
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
    // All three must hold: visibility "Hidden" with width 0 and height 0 is hidden, while the same
    // visibility with width 10 is not.
    bool hidden =
        ToLower(node->visibility) == "hidden" && node->pixelWidth == 0 && node->pixelHeight == 0;
    if (hidden != (a[1] == "hidden"))
        h.Fail("%s is %s", a[2].c_str(), hidden ? "hidden" : "not hidden");
    return true;
}

bool ExpectUiHandler(Host& h, const Words& a) {
    CDocument* doc = h.Current()->browser->document();
    bool installed = doc && doc->uiHandler();
    // Any word other than yes, in any case, expects no handler.
    if (installed != (ToLower(a[2]) == "yes"))
        h.Fail("the page's UI handler is %sinstalled", installed ? "" : "not ");
    return true;
}

// Paired rows share a handler that tells them apart by a[0] (type, follow-link, hold-key) or a[1]
// (hidden); hold-key and release-key run at any time because they only send input and change
// heldKeys_.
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
    {"press-keys", "KEYS [N]", kNeedsWindow, PressKeys},
    {"ready-state", "N", kNeedsWindow, ReadyState},
    {"show", "SELECTOR", kNeedsWindow, Show},
    {"script-error", "TEXT", kNeedsWindow, ScriptErrorCommand},
    {"script-external", "NAME [ARG]", kNeedsWindow, ScriptExternal},
    {"expect value", "SELECTOR TEXT", kNeedsWindow, ExpectValue},
    {"expect hidden", "SELECTOR", kNeedsWindow, ExpectHidden},
    {"expect visible", "SELECTOR", kNeedsWindow, ExpectHidden},
    {"expect style", "SELECTOR TEXT", kNeedsWindow, ExpectStyle},
    {"expect page-keys", "N", kNeedsWindow, ExpectPageKeys},
    {"expect ui-handler", "yes|no", kNeedsWindow, ExpectUiHandler},
};

} // namespace

// Hands the host this file's commands as one table built from kRows.
CommandTable PageCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

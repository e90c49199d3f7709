// The page's context menu: a right-click hands the add-on's UI handler the browser's menu
// request, with a command target standing for the browser's document and a document window
// that records the commands it receives; on-menu steps drive the menu the add-on shows.
#include "host.h"

#include <docobj.h>
#include <gdiplus.h>
#include <oleidl.h>

namespace qvhost {

namespace {

// The browser's command group for its menus: 27 hands out the encoding menu, 53 adds the
// registered menu extensions to the menu it is given.
const GUID kCgidShellDocView = {
    0x000214D1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Command id of the item that Exec 53 appends to the menu it is handed.
constexpr UINT kExtensionItem = 0x7200;
// Command id that DocumentProc treats as open-in-new-window, but only when the clicked element has
// a link.
constexpr UINT kOpenInNewWindow = 2137;

// What the browser's command target does for this right-click.
enum class TargetMode { Normal, NoWindow, Fail27, Fail53 };

// One right-click in progress.
struct MenuRun {
    // The window that was right-clicked; it becomes the host's current window again after an
    // open-in-new-window.
    BrowserWindow* window = nullptr;
    // A child window made for this right-click. The command target hands it out through
    // IOleWindow, and it receives WM_INITMENUPOPUP and WM_COMMAND.
    HWND documentWindow = nullptr;
    // The menu made by Exec 27. After the menu closes, RightClick fails the run if this handle is
    // still a menu.
    HMENU encodingMenu = nullptr;
    HMENU shownMenu = nullptr; // the menu being tracked, seen at its WM_INITMENUPOPUP
    std::string link;          // the clicked element's link, for open-in-new-window
    std::vector<Words> steps;  // on-menu steps still to run
    // True while an expect-check has opened a submenu. Any other step first spends a turn closing
    // it with Escape.
    bool submenuOpen = false;
    bool readPending = false; // an expect-check opened its submenu and reads it next
    // Set once the keys that close the menu were sent. From then on, MenuTimer only counts
    // endTicks.
    bool turnEnded = false;
    // Timer ticks of 200 ms since the menu was shown. Past 50 ticks the menu is forced shut.
    int ticks = 0;
    // Ticks since turnEnded was set. At 5, about a second, EndMenu ends the menu.
    int endTicks = 0;
};

// Points to RightClick's stack MenuRun, and only while ShowContextMenu runs. The timer, the
// document window and Exec reach the run through it; null means no right-click is in progress.
MenuRun* g_run = nullptr;
std::vector<Words> g_pendingSteps; // on-menu steps given before the right-click

// Stands for the browser's document during one right-click. Exec answers only commands 27 and 53
// of the shell document-view group, and the mode decides whether IOleWindow is offered or which of
// the two commands fails.
class CDocumentTarget final : public IOleCommandTarget, public IOleWindow, public LiveObject {
    QVHOST_REFCOUNT(CDocumentTarget)
public:
    CDocumentTarget(TargetMode mode, HWND window) : mode_(mode), window_(window) {}

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IUnknown gives the IOleCommandTarget face, so identity queries agree. In NoWindow mode
        // IOleWindow gets E_NOINTERFACE.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleCommandTarget))
            *out = static_cast<IOleCommandTarget*>(this);
        else if (IsEqualIID(riid, IID_IOleWindow) && mode_ != TargetMode::NoWindow)
            *out = static_cast<IOleWindow*>(this);
        else
            return E_NOINTERFACE;
        // This reference belongs to the caller; the failing paths take none.
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP GetWindow(HWND* out) override {
        if (!out)
            return E_POINTER;
        *out = window_;
        return S_OK;
    }
    IFACEMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    IFACEMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
        // Any QueryStatus call fails the scenario.
        Host::Get().Fail("unexpected call from the add-on: IOleCommandTarget::QueryStatus");
        return E_NOTIMPL;
    }
    IFACEMETHODIMP Exec(const GUID* group, DWORD id, DWORD, VARIANT* in, VARIANT* out) override {
        Host& h = Host::Get();
        // Any other group or id fails the scenario and returns OLECMDERR_E_NOTSUPPORTED.
        if (!group || !IsEqualGUID(*group, kCgidShellDocView) || (id != 27 && id != 53)) {
            h.Fail("unexpected call from the add-on: IOleCommandTarget::Exec %lu", id);
            return OLECMDERR_E_NOTSUPPORTED;
        }
        if (id == 27) {
            h.Log("browser: encoding menu asked for%s",
                  mode_ == TargetMode::Fail27 ? " (fails)" : "");
            if (mode_ == TargetMode::Fail27)
                return E_FAIL;
            if (!out) {
                h.Fail("the encoding menu was asked for without an output VARIANT");
                return E_POINTER;
            }
            // A fresh popup whose handle passes to the add-on. The leftover check in RightClick
            // expects the add-on to have destroyed it.
            HMENU menu = CreatePopupMenu();
            AppendMenuW(menu, MF_STRING, 0x7100, L"Western European (Windows)");
            AppendMenuW(menu, MF_STRING, 0x7101, L"Unicode (UTF-8)");
            // Recorded only while a right-click is in progress, so the leftover check can find it.
            if (g_run)
                g_run->encodingMenu = menu;
            // The handle travels as VT_INT_PTR in the byref slot, the same form that command 53
            // requires on input.
            V_VT(out) = VT_INT_PTR;
            V_BYREF(out) = menu;
            return S_OK;
        }
        h.Log("browser: menu extensions asked for%s",
              mode_ == TargetMode::Fail53 ? " (fails)" : "");
        if (mode_ == TargetMode::Fail53)
            return E_FAIL;
        // Command 53 needs a live menu handle in the input VARIANT, or nothing is appended.
        if (!in || V_VT(in) != VT_INT_PTR || !IsMenu(static_cast<HMENU>(V_BYREF(in)))) {
            h.Fail("the menu extensions were asked for without a menu (VT_INT_PTR)");
            return E_INVALIDARG;
        }
        // A missing or mistyped context kind is reported but not fatal; the item is still
        // appended.
        if (!out || V_VT(out) != VT_I4)
            h.Fail("the menu extensions were asked for without the context kind (VT_I4)");
        else
            h.Log("browser: extension item added for context kind %ld", V_I4(out));
        AppendMenuW(static_cast<HMENU>(V_BYREF(in)), MF_STRING, kExtensionItem, L"Extension item");
        return S_OK;
    }

private:
    TargetMode mode_;
    HWND window_;
};

// "Quorvane> | - | &Back | ...": the items of `menu`, a submenu marked with ">".
std::string MenuText(HMENU menu) {
    std::string text;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[128] = {};
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
        item.dwTypeData = buffer;
        // One slot of the 128-character buffer is kept for the terminating null, so longer texts
        // are cut.
        item.cch = ARRAYSIZE(buffer) - 1;
        // Items that cannot be read are left out of the text rather than shown blank.
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item))
            continue;
        if (!text.empty())
            text += " | ";
        // Example: Back, a separator, and a submenu named Encoding read as "Back | - | Encoding>".
        text += (item.fType & MFT_SEPARATOR) ? "-" : Narrow(buffer);
        if (item.hSubMenu)
            text += ">";
    }
    return text;
}

// Matches an item by its id (a number) or its text without the "&" marks.
bool ItemMatches(HMENU menu, int position, const std::string& what) {
    long id = 0;
    // A step that parses as a number is matched only by command id. So "2137" finds the item with
    // id 2137, and an item whose text is digits cannot be found by its text.
    if (ParseLong(what, id))
        return GetMenuItemID(menu, position) == static_cast<UINT>(id);
    wchar_t buffer[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), buffer, ARRAYSIZE(buffer) - 1, MF_BYPOSITION);
    std::string text;
    // Dropping every "&" lets "&Back" match "Back".
    for (char c : Narrow(buffer))
        if (c != '&')
            text += c;
    return text == what;
}

// Where an item is: its position in the top menu, and in the submenu there (-1: none).
bool FindItem(HMENU top, const std::string& what, int& topPosition, int& subPosition) {
    // The search goes one level deep and in menu order: each top item, then the items of its
    // submenu. The first match wins, and deeper submenus are never searched.
    int count = GetMenuItemCount(top);
    for (int i = 0; i < count; ++i) {
        if (ItemMatches(top, i, what)) {
            topPosition = i;
            subPosition = -1;
            return true;
        }
        if (HMENU sub = GetSubMenu(top, i)) {
            int subCount = GetMenuItemCount(sub);
            for (int j = 0; j < subCount; ++j)
                if (ItemMatches(sub, j, what)) {
                    topPosition = i;
                    subPosition = j;
                    return true;
                }
        }
    }
    return false;
}

// Down presses from the first item to `position`: the keyboard passes over separators.
// (GetMenuState is no help here: for a submenu item its high byte is the item count.)
int StepsTo(HMENU menu, int position) {
    // Example: for Back, a separator, Forward, position 2 gives 1 step. Items whose type cannot be
    // read are not counted either.
    int steps = 0;
    for (int i = 0; i < position; ++i) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE;
        if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item) &&
            !(item.fType & MFT_SEPARATOR))
            ++steps;
    }
    return steps;
}

void SendKeys(const std::vector<WORD>& keys) {
    // Each key is sent as a press and then a release, all in one SendInput call.
    std::vector<INPUT> inputs;
    for (WORD vk : keys) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        inputs.push_back(in);
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Keys that open the submenu at `topPosition` (or only select the item there).
void SelectInTop(HMENU top, int topPosition, std::vector<WORD>& keys) {
    // Home puts the selection on the first item whatever was selected before, so the count of down
    // presses from StepsTo lands exactly.
    keys.push_back(VK_HOME);
    for (int i = StepsTo(top, topPosition); i > 0; --i)
        keys.push_back(VK_DOWN);
}

// EnumWindows callback that widens the RECT passed in lParam by each visible window of class
// #32768, the popup-menu class, so open submenus are included.
BOOL CALLBACK AddMenuWindow(HWND hwnd, LPARAM rect) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, ARRAYSIZE(name));
    if (IsWindowVisible(hwnd) && lstrcmpW(name, L"#32768") == 0) {
        RECT r;
        GetWindowRect(hwnd, &r);
        UnionRect(reinterpret_cast<RECT*>(rect), reinterpret_cast<RECT*>(rect), &r);
    }
    return TRUE;
}

// The open menus as they are on the screen, with a margin of the page around them, as PNG.
void SaveMenuPicture(const std::string& path) {
    Host& h = Host::Get();
    RECT area = {};
    EnumWindows(AddMenuWindow, reinterpret_cast<LPARAM>(&area));
    // An empty union means no visible menu window was found.
    if (IsRectEmpty(&area)) {
        h.Fail("no menu on the screen to take a picture of");
        return;
    }
    InflateRect(&area, 16, 16);
    ScreenPicture picture(area);
    if (picture.Save(path))
        h.Log("picture of the menu saved (%d x %d)", picture.width(), picture.height());
    else
        h.Fail("the picture of the menu could not be saved to %s", path.c_str());
}

// Escape closes one level; an open submenu is closed at one turn, the menu at the next.
void EndTurn(MenuRun& run) {
    SendKeys({VK_ESCAPE});
    run.turnEnded = true;
}

// One on-menu step; false when it has to go on at the next turn, after the menu took in the
// keys sent for it.
bool RunStep(MenuRun& run, const Words& step) {
    Host& h = Host::Get();
    HMENU top = run.shownMenu;
    const std::string& verb = step[1];
    // A screenshot captures whatever is open, including a submenu, and closes nothing.
    if (verb == "screenshot") {
        SaveMenuPicture(step[2]);
        return true;
    }
    // Only an expect-check that itself opened the submenu may run with it still open.
    bool reading = verb == "expect-check" && run.readPending;
    if (run.submenuOpen && !reading) {
        SendKeys({VK_ESCAPE});
        run.submenuOpen = false;
        // False keeps this step at the front, so it runs again at the next tick after the Escape
        // was taken in.
        return false;
    }
    if (verb == "dismiss") {
        h.Log("menu dismissed");
        EndTurn(run);
        return true;
    }
    int topPosition = 0, subPosition = -1;
    if (!FindItem(top, step[2], topPosition, subPosition)) {
        h.Fail("no menu item %s in the menu", step[2].c_str());
        // A missing item fails the scenario, but the step is still used up so the later steps run.
        return true;
    }
    HMENU sub = subPosition >= 0 ? GetSubMenu(top, topPosition) : nullptr;
    std::vector<WORD> keys;
    if (verb == "expect-check") {
        HMENU menu = sub ? sub : top;
        int position = sub ? subPosition : topPosition;
        // Example: for an item in the submenu of top position 2, with no separators above it, the
        // first turn sends Home, Down, Down, Right and returns false. At the next tick reading is
        // true and the state is read.
        if (sub && !reading) {
            // The owner fills in a submenu when it opens: open it, read it at the next turn.
            SelectInTop(top, topPosition, keys);
            keys.push_back(VK_RIGHT);
            SendKeys(keys);
            run.submenuOpen = true;
            run.readPending = true;
            return false;
        }
        run.readPending = false;
        bool checked =
            (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED) != 0;
        h.Log("menu item %s is %s", step[2].c_str(), checked ? "checked" : "unchecked");
        // Any word other than "checked", in any case, counts as expecting unchecked.
        if (checked != (ToUpper(step[3]) == "CHECKED"))
            h.Fail("menu item %s is %s, expected %s", step[2].c_str(),
                   checked ? "checked" : "unchecked", step[3].c_str());
        return true;
    }
    // choose
    h.Log("menu item %s chosen", step[2].c_str());
    // Example: for the second submenu item under top position 3, with one separator above it, the
    // keys are Home, Down, Down, Right, Down, Return.
    SelectInTop(top, topPosition, keys);
    if (sub) {
        keys.push_back(VK_RIGHT);
        for (int i = StepsTo(sub, subPosition); i > 0; --i)
            keys.push_back(VK_DOWN);
    }
    keys.push_back(VK_RETURN);
    SendKeys(keys);
    // Return chooses the item and closes the menu, so this turn needs no Escape.
    run.turnEnded = true;
    return true;
}

// Thread timer callback that fires every 200 ms while ShowContextMenu's menu loop dispatches
// messages. It runs at most one step per tick, so the menu takes in each batch of keys before the
// next is sent.
void CALLBACK MenuTimer(HWND, UINT, UINT_PTR, DWORD) {
    MenuRun* run = g_run;
    // Nothing happens until DocumentProc has seen the top menu open.
    if (!run || !run->shownMenu)
        return;
    Host& h = Host::Get();
    ++run->ticks;
    if (run->turnEnded) {
        // The keys that end the turn were sent; a menu still open a second later is stuck.
        if (++run->endTicks == 5) {
            h.Fail("the menu did not close at the end of its turn; ending it");
            EndMenu();
        }
        return;
    }
    // 50 ticks of 200 ms make the 10 s limit.
    if (run->ticks > 50) {
        h.Fail("the menu was still open after 10 s; dismissing it");
        EndMenu();
        run->turnEnded = true;
        return;
    }
    if (run->steps.empty()) {
        h.Fail("the scenario did not say what to do with the menu; dismissing it");
        EndTurn(*run);
        return;
    }
    // A step that returns false stays at the front for the next tick.
    if (RunStep(*run, run->steps.front()))
        run->steps.erase(run->steps.begin());
}

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuRun* run = g_run;
    // Only the first popup that is not the window menu (HIWORD of lParam clear) becomes the shown
    // menu; submenu popups that open later leave it unchanged.
    if (message == WM_INITMENUPOPUP && run && !HIWORD(lParam) && !run->shownMenu) {
        run->shownMenu = reinterpret_cast<HMENU>(wParam);
        Host::Get().Log("menu shown: %s", MenuText(run->shownMenu).c_str());
    }
    if (message == WM_COMMAND && run) {
        UINT id = LOWORD(wParam);
        Host& h = Host::Get();
        h.Log("document window: WM_COMMAND %u", id);
        if (id == kOpenInNewWindow && !run->link.empty()) {
            BrowserWindow* opener = run->window;
            h.Log("the browser opens %s in a new window", run->link.c_str());
            // If the add-on cancels NewWindow2, the link is not opened. Either way the outcome
            // goes to lastNewWindow_.
            if (h.FireNewWindow2(*opener)) {
                h.lastNewWindow_ = "opened " + run->link;
                h.OpenWindow(run->link);
                h.Log("new window opened (window %d)", h.windows_.back()->number);
            } else {
                h.lastNewWindow_ = "cancelled " + run->link;
                h.Log("new window cancelled by the add-on");
            }
            // Restores the right-clicked window as current, so later commands still act on it.
            h.current_ = opener;
        }
        // Every WM_COMMAND is answered here and never reaches DefWindowProcW.
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateDocumentWindow(HWND parent) {
    // The window class is registered once per process; later right-clicks reuse it.
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DocumentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QvHostDocument";
        atom = RegisterClassW(&wc);
    }
    RECT r;
    GetClientRect(parent, &r);
    return CreateWindowExW(0, L"QvHostDocument", L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                           r.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

std::string LinkOf(Node* node) {
    // Walks from the clicked node up through its ancestors, so a click on text inside a link still
    // finds the link. The nearest href wins, and the result is empty when there is none.
    for (Node* n = node; n; n = n->parent)
        if (const std::string* href = n->Attribute("href"))
            return *href;
    return {};
}

bool RightClick(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    CDocument* doc = nullptr;
    Node* node = nullptr;
    // Locate has reported its own failure; returning true lets the scenario go on.
    if (!h.Locate(a, 1, &doc, &node))
        return true;
    long kind = 0;
    ParseLong(a[2], kind);
    TargetMode mode = TargetMode::Normal;
    if (a.size() > 3) {
        std::string m = ToLower(a[3]);
        // Any mode word other than no-window or fail-27 selects Fail53.
        mode = m == "no-window" ? TargetMode::NoWindow
               : m == "fail-27" ? TargetMode::Fail27
                                : TargetMode::Fail53;
    }
    // The pending steps belong to this right-click. Without a UI handler they are dropped unused.
    std::vector<Words> steps = std::move(g_pendingSteps);
    g_pendingSteps.clear();
    IDocHostUIHandler* handler = w->browser->document()->uiHandler();
    h.Log("right-click on %s (context kind %ld)", node->tag.c_str(), kind);
    if (!handler) {
        h.Log("the browser shows its own context menu");
        return true;
    }
    MenuRun run;
    run.window = w;
    run.steps = std::move(steps);
    std::string link = LinkOf(node);
    if (!link.empty())
        run.link = Narrow(h.ResolveUrl(w->browser->location(), link).c_str());
    run.documentWindow = CreateDocumentWindow(w->hwnd);
    // The document window takes the foreground and the focus, so the keys from SendInput reach
    // this thread's menu.
    SetForegroundWindow(w->hwnd);
    SetFocus(run.documentWindow);
    RECT r;
    GetWindowRect(run.documentWindow, &r);
    // The menu point is 40 pixels right of and below the document window's top-left corner, in
    // screen coordinates.
    POINT point = {r.left + 40, r.top + 40};
    ComPtr<CDocumentTarget> target =
        Adopt(new (std::nothrow) CDocumentTarget(mode, run.documentWindow));
    ComPtr<IDispatch> element;
    CElement::Create(doc, node, IID_IDispatch, reinterpret_cast<void**>(element.GetAddressOf()));
    // g_run and the timer must exist before ShowContextMenu, which runs the menu loop and returns
    // only when the menu closes. Both are cleared right after, before run leaves scope.
    g_run = &run;
    UINT_PTR timer = SetTimer(nullptr, 0, 200, MenuTimer);
    HRESULT hr = target ? handler->ShowContextMenu(static_cast<DWORD>(kind), &point,
                                                   static_cast<IOleCommandTarget*>(target.Get()),
                                                   element.Get())
                        : E_OUTOFMEMORY;
    KillTimer(nullptr, timer);
    g_run = nullptr;
    h.Log("ShowContextMenu answered %s", hr == S_OK      ? "S_OK"
                                         : hr == S_FALSE ? "S_FALSE"
                                                         : ("0x" + std::to_string(hr)).c_str());
    if (hr != S_OK)
        h.Log("the browser shows its own context menu");
    // The add-on may replace the document window's procedure while its menu is up, but it must be
    // DocumentProc again afterwards.
    if (GetWindowLongPtrW(run.documentWindow, GWLP_WNDPROC) !=
        reinterpret_cast<LONG_PTR>(DocumentProc))
        h.Fail("the document window's procedure was not put back");
    if (run.encodingMenu && IsMenu(run.encodingMenu))
        h.Fail("the encoding menu is still there after the context menu closed");
    // Steps still left, for example those after a choose that ended the menu, fail the scenario.
    if (!run.steps.empty())
        h.Fail("%u on-menu step(s) did not run", static_cast<unsigned>(run.steps.size()));
    DestroyWindow(run.documentWindow);
    return true;
}

bool OnMenu(Host&, const Words& a) {
    // Kept until the next right-click, which takes all of them in the order given.
    g_pendingSteps.push_back(a);
    return true;
}

const CommandRow kRows[] = {
    {"right-click", "SELECTOR CONTEXT [no-window|fail-27|fail-53]", kNeedsWindow, RightClick},
    {"on-menu choose", "ITEM", kAnytime, OnMenu},
    {"on-menu dismiss", "", kAnytime, OnMenu},
    {"on-menu expect-check", "ITEM checked|unchecked", kAnytime, OnMenu},
    {"on-menu screenshot", "PATH", kAnytime, OnMenu},
};

} // namespace

CommandTable MenuCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

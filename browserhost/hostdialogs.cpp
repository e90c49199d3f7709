// Dialogs and message boxes the add-on shows, and the on-dialog steps a scenario runs in
// them: each dialog the host sees on its thread gets the steps queued for its caption.
#include "host.h"

#include "browsernotices.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace qvhost {

namespace {

const DWORD kDialogPatienceMs = 3000;

BOOL CALLBACK CollectDialogs(HWND hwnd, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof(cls));
    if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

std::string WindowText(HWND hwnd) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

} // namespace

void CALLBACK DialogTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    Host::Get().OnDialogTimer();
}

void Host::OnDialogTimer() {
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    std::vector<HWND> open;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialogs, reinterpret_cast<LPARAM>(&open));
    for (HWND hwnd : open) {
        // A dialog that opened another one (a sheet's Open dialog) waits, disabled, until
        // that one is closed: its steps and its patience wait with it.
        if (!IsWindowEnabled(hwnd))
            continue;
        SeenDialog* seen = nullptr;
        for (SeenDialog& d : dialogs_)
            if (d.hwnd == hwnd && !d.handled)
                seen = &d;
        if (!seen) {
            SeenDialog d;
            d.hwnd = hwnd;
            d.caption = WindowText(hwnd);
            HWND textControl = GetDlgItem(hwnd, 0xFFFF);
            if (textControl)
                d.text = WindowText(textControl);
            d.seenAt = GetTickCount();
            dialogs_.push_back(d);
            seen = &dialogs_.back();
            std::string shown = seen->text;
            for (char& c : shown)
                if (c == '\r' || c == '\n')
                    c = ' ';
            Log("dialog \"%s\" shown%s%s", seen->caption.c_str(), shown.empty() ? "" : ": ",
                shown.c_str());
        }
        for (auto it = dialogActions_.begin(); it != dialogActions_.end() && !seen->handled;) {
            if (it->caption != seen->caption) {
                ++it;
                continue;
            }
            DialogAction a = *it;
            it = dialogActions_.erase(it);
            std::size_t index = static_cast<std::size_t>(seen - dialogs_.data());
            dialog_ = hwnd;
            a.step->run(*this, a.words);
            dialog_ = nullptr;
            seen = &dialogs_[index]; // a step may have let another dialog be seen meanwhile
            if (a.step->flags & kEndsDialogTurn)
                seen->handled = true;
        }
        if (!seen->handled && GetTickCount() - seen->seenAt > kDialogPatienceMs) {
            Fail("dialog \"%s\" was not expected by the scenario; closing it",
                 seen->caption.c_str());
            seen->handled = true;
            PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(hwnd, WM_COMMAND, IDNO, 0);
            PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        }
    }
    busy = false;
}

// ---- Commands --------------------------------------------------------------------------

namespace {

// The on-dialog steps run when their dialog is up (Host::dialog_); words are
// on-dialog CAPTION STEP ARGS..., so the control number is words[3].
const std::string& Caption(const Words& a) {
    return a[1];
}

int ControlId(const Words& a) {
    long id = 0;
    ParseLong(a[3], id);
    return static_cast<int>(id);
}

// The control the step names, or nullptr after failing the scenario.
HWND StepControl(Host& h, const Words& a) {
    HWND control = DialogControl(h.dialog_, ControlId(a));
    if (!control)
        h.Fail("dialog \"%s\" has no control %d", Caption(a).c_str(), ControlId(a));
    return control;
}

bool SetText(Host& h, const Words& a) {
    h.Log("dialog \"%s\": control %d set to \"%s\"", Caption(a).c_str(), ControlId(a),
          a[4].c_str());
    HWND control = DialogControl(h.dialog_, ControlId(a));
    if (!control || !SetWindowTextA(control, a[4].c_str()))
        h.Fail("dialog \"%s\" has no control %d", Caption(a).c_str(), ControlId(a));
    return true;
}

bool ExpectText(Host& h, const Words& a) {
    char text[4096] = {};
    HWND control = DialogControl(h.dialog_, ControlId(a));
    if (control)
        GetWindowTextA(control, text, sizeof(text));
    if (a[4] != text)
        h.Fail("dialog \"%s\" control %d shows \"%s\", expected \"%s\"", Caption(a).c_str(),
               ControlId(a), text, a[4].c_str());
    return true;
}

// click ID and answer yes|no|ok|cancel: the button's command goes to the dialog, which then
// closes; the dialog's turn is over.
bool ClickButton(Host& h, const Words& a) {
    h.Log("dialog \"%s\": click %d", Caption(a).c_str(), ControlId(a));
    // A button on a property sheet's page tells its page; the sheet's own buttons (OK,
    // Cancel) and a plain dialog's tell the dialog.
    HWND control = DialogControl(h.dialog_, ControlId(a));
    HWND owner = control && GetParent(control) ? GetParent(control) : h.dialog_;
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(ControlId(a), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    return true;
}

bool Answer(Host& h, const Words& a) {
    std::string answer = ToLower(a[3]);
    int id = answer == "yes" ? IDYES : answer == "no" ? IDNO : answer == "ok" ? IDOK : IDCANCEL;
    h.Log("dialog \"%s\": answer %s", Caption(a).c_str(), answer.c_str());
    PostMessageW(h.dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(h.dialog_, id)));
    return true;
}

bool Press(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    // As the mouse does: a radio button or check box changes its check, then the dialog
    // hears of the click.
    h.Log("dialog \"%s\": press %d", Caption(a).c_str(), ControlId(a));
    SendMessageW(control, BM_CLICK, 0, 0);
    return true;
}

bool TypeText(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    // One character at a time, as the keyboard delivers them to the focused control.
    h.Log("dialog \"%s\": type \"%s\" into control %d", Caption(a).c_str(), a[4].c_str(),
          ControlId(a));
    for (char c : a[4])
        SendMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 0);
    return true;
}

bool IsListBox(HWND control) {
    char cls[16] = {};
    GetClassNameA(control, cls, sizeof(cls));
    return lstrcmpiA(cls, "ListBox") == 0;
}

// The entries of a list box, or of a combo box's list, in their order.
std::vector<std::string> ListEntries(HWND control) {
    const bool list = IsListBox(control);
    LRESULT count = SendMessageA(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    std::vector<std::string> entries;
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageA(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                      static_cast<WPARAM>(i), 0);
        std::string text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
        SendMessageA(control, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&text[0]));
        text.resize(std::strlen(text.c_str()));
        entries.push_back(text);
    }
    return entries;
}

// Selects entry `index` of a list box or combo box and tells the dialog as a pick with the
// mouse does: a list box sends LBN_SELCHANGE; a combo box's dropped list CBN_SELCHANGE, then
// CBN_SELENDOK.
void SelectEntry(Host& h, const Words& a, HWND control, long index) {
    const int id = ControlId(a);
    const bool list = IsListBox(control);
    if (SendMessageW(control, list ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0) ==
        (list ? LB_ERR : CB_ERR)) {
        h.Fail("dialog \"%s\" control %d has no entry %ld", Caption(a).c_str(), id, index);
        return;
    }
    HWND parent = GetParent(control);
    if (list) {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control));
        return;
    }
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(control));
}

bool Select(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    long index = 0;
    ParseLong(a[4], index);
    h.Log("dialog \"%s\": select entry %ld of control %d", Caption(a).c_str(), index, ControlId(a));
    SelectEntry(h, a, control, index);
    return true;
}

// pick ID TEXT: the entry whose text is exactly TEXT, selected as select does.
bool Pick(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    h.Log("dialog \"%s\": pick \"%s\" in control %d", Caption(a).c_str(), a[4].c_str(),
          ControlId(a));
    std::vector<std::string> entries = ListEntries(control);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == a[4]) {
            SelectEntry(h, a, control, static_cast<long>(i));
            return true;
        }
    }
    h.Fail("dialog \"%s\" control %d has no entry \"%s\"", Caption(a).c_str(), ControlId(a),
           a[4].c_str());
    return true;
}

// expect-items ID TEXT: the entries of a list box or combo box's list, joined by " | ".
bool ExpectItems(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    std::string joined;
    for (const std::string& entry : ListEntries(control))
        joined += (joined.empty() ? "" : " | ") + entry;
    h.Log("dialog \"%s\" control %d lists: %s", Caption(a).c_str(), ControlId(a), joined.c_str());
    if (joined != a[4])
        h.Fail("dialog \"%s\" control %d lists \"%s\", expected \"%s\"", Caption(a).c_str(),
               ControlId(a), joined.c_str(), a[4].c_str());
    return true;
}

// expect-selected ID TEXT: the selected entry of a list box reads TEXT; "" when none is.
bool ExpectSelected(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    const bool list = IsListBox(control);
    LRESULT selected = SendMessageA(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    std::vector<std::string> entries = ListEntries(control);
    std::string now = selected >= 0 && static_cast<std::size_t>(selected) < entries.size()
                          ? entries[static_cast<std::size_t>(selected)]
                          : std::string();
    if (now != a[4])
        h.Fail("dialog \"%s\" control %d has \"%s\" selected, expected \"%s\"", Caption(a).c_str(),
               ControlId(a), now.c_str(), a[4].c_str());
    return true;
}

bool ExpectRegistryInDialog(Host& h, const Words& a) {
    h.CheckRegistry(a[3], a[4], a[5]);
    return true;
}

// expect-check ID checked|unchecked|indeterminate: the check of a check box or radio button.
bool ExpectCheck(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    LRESULT state = SendMessageW(control, BM_GETCHECK, 0, 0);
    const char* now = state == BST_CHECKED         ? "checked"
                      : state == BST_INDETERMINATE ? "indeterminate"
                                                   : "unchecked";
    if (ToLower(a[4]) != now)
        h.Fail("dialog \"%s\" control %d is %s, expected %s", Caption(a).c_str(), ControlId(a), now,
               ToLower(a[4]).c_str());
    return true;
}

// expect-visible ID / expect-hidden ID: the control's own visibility (its WS_VISIBLE style),
// whatever its dialog's.
bool ExpectControlVisible(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    bool visible = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible != (a[2] == "expect-visible"))
        h.Fail("dialog \"%s\" control %d is %s", Caption(a).c_str(), ControlId(a),
               visible ? "visible" : "hidden");
    return true;
}

// expect-mask ID CHAR: the character an edit control shows for each typed one; `none` for
// an edit that shows what is typed, a number (decimal or 0x..) for any character.
bool ExpectMask(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    WCHAR mask = static_cast<WCHAR>(SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0));
    long want = 0;
    const std::string& w = a[4];
    if (ToLower(w) == "none")
        want = 0;
    else if (w.size() == 1)
        want = Widen(w).empty() ? 0 : Widen(w)[0];
    else if (!ParseLong(w, want)) {
        h.Fail("dialog \"%s\": expect-mask takes a character, none or a number, not %s",
               Caption(a).c_str(), w.c_str());
        return true;
    }
    if (static_cast<long>(mask) != want)
        h.Fail("dialog \"%s\" control %d masks with 0x%04x, expected 0x%04lx", Caption(a).c_str(),
               ControlId(a), static_cast<unsigned>(mask), want);
    return true;
}

// tab INDEX: the user picks tab INDEX (from 0) of a property sheet.
bool SelectTab(Host& h, const Words& a) {
    long index = 0;
    ParseLong(a[3], index);
    h.Log("dialog \"%s\": tab %ld", Caption(a).c_str(), index);
    if (!IsPropertySheet(h.dialog_) ||
        !SendMessageW(h.dialog_, PSM_SETCURSEL, static_cast<WPARAM>(index), 0))
        h.Fail("dialog \"%s\" has no tab %ld", Caption(a).c_str(), index);
    return true;
}

// expect-tab INDEX: the property sheet shows tab INDEX (from 0).
bool ExpectTab(Host& h, const Words& a) {
    long want = 0;
    ParseLong(a[3], want);
    HWND tabs = IsPropertySheet(h.dialog_)
                    ? reinterpret_cast<HWND>(SendMessageW(h.dialog_, PSM_GETTABCONTROL, 0, 0))
                    : nullptr;
    if (!tabs) {
        h.Fail("dialog \"%s\" is not a property sheet", Caption(a).c_str());
        return true;
    }
    long shown = static_cast<long>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    h.Log("dialog \"%s\" shows tab %ld", Caption(a).c_str(), shown);
    if (shown != want)
        h.Fail("dialog \"%s\" shows tab %ld, expected tab %ld", Caption(a).c_str(), shown, want);
    return true;
}

// hotkey ID N: the user types a shortcut into hot-key control ID; N is the control's value
// (virtual-key code in the low byte, modifier flags in the next).
bool SetHotkey(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    long value = 0;
    ParseLong(a[4], value);
    h.Log("dialog \"%s\": hot key 0x%04lx into control %d", Caption(a).c_str(), value,
          ControlId(a));
    SendMessageW(control, HKM_SETHOTKEY, static_cast<WPARAM>(value), 0);
    // The control tells its dialog, as it does for a typed key.
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(ControlId(a), EN_CHANGE),
                 reinterpret_cast<LPARAM>(control));
    return true;
}

// run-host FILE: another browser process runs its scenario while the dialog is open.
bool RunHostInDialog(Host& h, const Words& a) {
    int code = h.RunChildHost(a[3]);
    if (code != 0)
        h.Fail("the other browser host process failed (exit code %d)", code);
    return true;
}

// The mouse on control ID at client point (x, y): it moves there and presses the left
// button, moves by (dx, dy) with the button held and releases it there, each message sent to
// the window that has the mouse (the control, or the window that captured it).
void MouseGesture(HWND control, int x, int y, int dx, int dy) {
    auto send = [&](UINT message, WPARAM keys, int px, int py) {
        POINT at = {px, py};
        HWND to = GetCapture() ? GetCapture() : control;
        if (to != control)
            MapWindowPoints(control, to, &at, 1);
        SendMessageW(to, message, keys,
                     MAKELPARAM(static_cast<short>(at.x), static_cast<short>(at.y)));
    };
    send(WM_MOUSEMOVE, 0, x, y);
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    if (dx != 0 || dy != 0)
        send(WM_MOUSEMOVE, MK_LBUTTON, x + dx, y + dy);
    send(WM_LBUTTONUP, 0, x + dx, y + dy);
}

long Number(const std::string& word) {
    long n = 0;
    ParseLong(word, n);
    return n;
}

// click-at ID X Y: the user clicks control ID at client point X, Y.
bool ClickAt(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    h.Log("dialog \"%s\": mouse click on control %d at %s, %s", Caption(a).c_str(), ControlId(a),
          a[4].c_str(), a[5].c_str());
    MouseGesture(control, Number(a[4]), Number(a[5]), 0, 0);
    return true;
}

// drag ID X Y W H: the user presses on control ID at X, Y and releases W, H further on.
bool Drag(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    h.Log("dialog \"%s\": mouse pressed on control %d at %s, %s, released %s, %s further",
          Caption(a).c_str(), ControlId(a), a[4].c_str(), a[5].c_str(), a[6].c_str(), a[7].c_str());
    MouseGesture(control, Number(a[4]), Number(a[5]), Number(a[6]), Number(a[7]));
    return true;
}

// key ID space|enter: control ID has the focus and the user presses the key; the key goes
// through the dialog's keyboard handling as the sheet's own message loop does it.
bool Key(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    std::string name = ToLower(a[4]);
    WPARAM key = name == "enter" ? VK_RETURN : VK_SPACE;
    h.Log("dialog \"%s\": key %s on control %d", Caption(a).c_str(), name.c_str(), ControlId(a));
    SetFocus(control);
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC))
                  << 16;
    PostMessageW(control, WM_KEYDOWN, key, scan | 1);
    PostMessageW(control, WM_KEYUP, key, scan | 1 | (3u << 30));
    MSG msg;
    for (int i = 0; i < 16 && PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
         ++i) {
        if (!IsDialogMessageW(h.dialog_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// expect-color ID RED GREEN BLUE: some pixel of control ID on the screen has that colour.
bool ExpectColor(Host& h, const Words& a) {
    HWND control = StepControl(h, a);
    if (!control)
        return true;
    long rgb[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!ParseLong(a[4 + i], rgb[i]) || rgb[i] < 0 || rgb[i] > 255) {
            h.Fail("dialog \"%s\": expect-color takes three numbers 0 to 255", Caption(a).c_str());
            return true;
        }
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ScreenPicture picture(control);
    if (!picture.Holds(RGB(rgb[0], rgb[1], rgb[2])))
        h.Fail("dialog \"%s\" control %d shows no pixel of colour %ld, %ld, %ld",
               Caption(a).c_str(), ControlId(a), rgb[0], rgb[1], rgb[2]);
    return true;
}

// screenshot PATH: a PNG picture of the dialog as it is on the screen.
bool Screenshot(Host& h, const Words& a) {
    RedrawWindow(h.dialog_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ScreenPicture picture(h.dialog_);
    if (picture.Save(a[3]))
        h.Log("picture of dialog \"%s\" saved (%d x %d)", Caption(a).c_str(), picture.width(),
              picture.height());
    else
        h.Fail("the picture of dialog \"%s\" could not be saved to %s", Caption(a).c_str(),
               a[3].c_str());
    return true;
}

bool ExpectDialog(Host& h, const Words& a) {
    bool withText = a.size() == 4;
    for (const SeenDialog& d : h.dialogs_)
        if (d.caption == a[2] && (!withText || d.text.find(a[3]) != std::string::npos))
            return true;
    h.Fail("expected a dialog \"%s\"%s%s", a[2].c_str(), withText ? " saying " : "",
           withText ? a[3].c_str() : "");
    return true;
}

bool ExpectDialogCount(Host& h, const Words& a) {
    long number = 0;
    ParseLong(a[2], number);
    if (static_cast<long>(h.dialogs_.size()) != number)
        h.Fail("expected %ld dialogs so far, %u were shown", number,
               static_cast<unsigned>(h.dialogs_.size()));
    return true;
}

bool ExpectNoDialog(Host& h, const Words& a) {
    for (std::size_t i = h.dialogsMark_; i < h.dialogs_.size(); ++i)
        if (a.size() == 2 || h.dialogs_[i].caption == a[2]) {
            h.Fail("expected no dialog, \"%s\" was shown", h.dialogs_[i].caption.c_str());
            return true;
        }
    return true;
}

const unsigned kStep = kDialogStep;
const unsigned kLastStep = kDialogStep | kEndsDialogTurn;

const CommandRow kRows[] = {
    {"on-dialog CAPTION set", "ID TEXT", kStep, SetText},
    {"on-dialog CAPTION expect-text", "ID TEXT", kStep, ExpectText},
    {"on-dialog CAPTION click", "ID", kLastStep, ClickButton},
    {"on-dialog CAPTION answer", "yes|no|ok|cancel", kLastStep, Answer},
    {"on-dialog CAPTION press", "ID", kStep, Press},
    {"on-dialog CAPTION type", "ID TEXT", kStep, TypeText},
    {"on-dialog CAPTION select", "ID INDEX", kStep, Select},
    {"on-dialog CAPTION pick", "ID TEXT", kStep, Pick},
    {"on-dialog CAPTION expect-items", "ID TEXT", kStep, ExpectItems},
    {"on-dialog CAPTION expect-selected", "ID TEXT", kStep, ExpectSelected},
    {"on-dialog CAPTION expect-registry", "KEY NAME VALUE", kStep, ExpectRegistryInDialog},
    {"on-dialog CAPTION expect-check", "ID checked|unchecked|indeterminate", kStep, ExpectCheck},
    {"on-dialog CAPTION expect-visible", "ID", kStep, ExpectControlVisible},
    {"on-dialog CAPTION expect-hidden", "ID", kStep, ExpectControlVisible},
    {"on-dialog CAPTION expect-mask", "ID CHAR", kStep, ExpectMask},
    {"on-dialog CAPTION tab", "INDEX", kStep, SelectTab},
    {"on-dialog CAPTION expect-tab", "INDEX", kStep, ExpectTab},
    {"on-dialog CAPTION hotkey", "ID N", kStep, SetHotkey},
    {"on-dialog CAPTION run-host", "FILE", kStep, RunHostInDialog},
    {"on-dialog CAPTION click-at", "ID X Y", kStep, ClickAt},
    {"on-dialog CAPTION drag", "ID X Y W H", kStep, Drag},
    {"on-dialog CAPTION key", "ID space|enter", kStep, Key},
    {"on-dialog CAPTION expect-color", "ID RED GREEN BLUE", kStep, ExpectColor},
    {"on-dialog CAPTION screenshot", "PATH", kStep, Screenshot},
    {"expect dialog", "CAPTION [TEXT]", kAnytime, ExpectDialog},
    {"expect dialogs", "N", kAnytime, ExpectDialogCount},
    {"expect no-dialog", "[CAPTION]", kAnytime, ExpectNoDialog},
};

} // namespace

CommandTable DialogCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

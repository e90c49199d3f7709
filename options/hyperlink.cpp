/*
 * Turns a dialog control into a hyperlink by subclassing it. Attach measures the label, makes an
 * underlined copy of the dialog font, the hand cursor and a tooltip, reads the browser's link
 * colours, and installs SubclassProc with `this` as reference data. From then on OnMessage handles
 * every message: it paints text statics itself, tests the mouse against textRect_, and calls Open
 * on a click, Enter or Space. Detach removes the subclass and the tooltip. It runs from
 * WM_NCDESTROY and from the destructor, and whichever comes second finds window_ null. The font
 * and cursor are freed only by the destructor.
 */
#include "hyperlink.h"

#include "anchorcolor.h"
#include "controltext.h"
#include "handles.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstring>

namespace qv {
namespace {

// SetWindowSubclass and RemoveWindowSubclass must use the same id, which tells this subclass from
// others on the same control.
constexpr UINT_PTR kSubclassId = 0x484C; // "HL"
constexpr char kExplorerSettingsKey[] = "Software\\Microsoft\\Internet Explorer\\Settings";
// The longest colour the browser stores, "255,255,255" and its terminator.
constexpr DWORD kColourValueBytes = 12;

// The browser's link colour setting `name`, or `colour` unchanged when it is missing, too
// long, not text or not three numbers.
COLORREF ExplorerColour(HKEY key, const char* name, COLORREF colour) {
    char text[kColourValueBytes] = {};
    DWORD size = sizeof text, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return colour;
    // The stored text may lack its terminator: only the bytes read count.
    LinkRgb rgb;
    // `size` now holds the bytes actually stored, which may or may not include a terminator.
    if (!ParseAnchorColor(std::string_view(text, size), &rgb))
        return colour;
    return RGB(rgb.red, rgb.green, rgb.blue);
}

// Static types that draw a picture or a frame rather than text: icons, rectangles and frames,
// owner-drawn statics, bitmaps and metafiles, and the etched lines and frames.
bool IsPictureStatic(LONG style) {
    // SS_TYPEMASK holds an enumerated type, not flags, so ranges are compared. Icons through white
    // frames, and owner-drawn through etched frames, count as pictures. SS_LEFT, SS_CENTER,
    // SS_RIGHT, SS_SIMPLE and SS_LEFTNOWORDWRAP fall outside both ranges and paint text.
    LONG type = style & SS_TYPEMASK;
    return (type >= SS_ICON && type <= SS_WHITEFRAME) ||
           (type >= SS_OWNERDRAW && type <= SS_ETCHEDFRAME);
}

UINT AlignmentOf(LONG style) {
    LONG type = style & SS_TYPEMASK;
    // Any other type, such as SS_SIMPLE or SS_LEFTNOWORDWRAP, is measured and drawn left-aligned.
    return type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
}

} // namespace

Hyperlink::~Hyperlink() {
    // Detach runs first so that no message reaches SubclassProc carrying a pointer to an object
    // being destroyed.
    Detach();
    if (linkFont_)
        DeleteObject(linkFont_);
    if (handCursor_)
        DestroyCursor(handCursor_);
}

bool Hyperlink::Attach(HWND dialog, int id, const char* label, const char* target) {
    HWND window = GetDlgItem(dialog, id);
    // One Hyperlink serves one control: a second Attach while attached returns false and changes
    // nothing.
    if (!window || window_)
        return false;
    window_ = window;

    // Eight bytes fit "static" and its terminator; a longer class name is cut to seven characters
    // and cannot match. A control of another class keeps paintsText_ at its default of true.
    char className[8] = {};
    GetClassNameA(window_, className, sizeof className);
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, className, -1, "static", -1) ==
        CSTR_EQUAL) {
        // Statics ignore the mouse unless they notify.
        LONG style = GetWindowLongA(window_, GWL_STYLE);
        SetWindowLongA(window_, GWL_STYLE, style | SS_NOTIFY);
        // The style was read before SS_NOTIFY was added, but SS_NOTIFY lies outside SS_TYPEMASK,
        // so the result is the same.
        paintsText_ = !IsPictureStatic(style);
    }

    // Made for picture statics too, since they still show the hand.
    handCursor_ = CreateHandCursor(GetModuleHandleA(nullptr));
    if (paintsText_) {
        LOGFONTA font = {};
        auto parentFont = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
        // Falls back to DEFAULT_GUI_FONT when the dialog has no font or it cannot be read.
        if (!parentFont || !GetObjectA(parentFont, sizeof font, &font))
            GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        font.lfUnderline = TRUE;
        linkFont_ = CreateFontIndirectA(&font);
    }

    label_ = label ? std::string(label) : WindowTextOf(window_);
    // Without a target the label is opened; for example, a control showing an address opens that
    // address.
    target_ = target ? target : label_;

    // These calls need label_, linkFont_ and target_ already set: the measurement uses the label
    // and font, and the tooltip shows the target.
    ComputeTextRect();
    CreateTooltip();
    if (paintsText_)
        ReadColours();
    // `this` is the reference data, so the object must stay at this address until Detach removes
    // the subclass.
    SetWindowSubclass(window_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    InvalidateRect(window_, nullptr, TRUE);
    return true;
}

void Hyperlink::Detach() {
    if (!window_)
        return;
    RemoveWindowSubclass(window_, SubclassProc, kSubclassId);
    // The tooltip is owned by the control, so by WM_NCDESTROY it may already be destroyed;
    // IsWindow keeps DestroyWindow off a dead handle.
    if (tooltip_ && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    window_ = nullptr;
}

void Hyperlink::ReadColours() {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExplorerSettingsKey, 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return;
    UniqueHkey key(raw);
    // Each colour is read on its own, so a missing or bad value keeps only that colour's default.
    linkColor_ = ExplorerColour(key.get(), "Anchor Color", linkColor_);
    visitedColor_ = ExplorerColour(key.get(), "Anchor Color Visited", visitedColor_);
}

void Hyperlink::ComputeTextRect() {
    RECT client = {};
    GetClientRect(window_, &client);
    textRect_ = client;
    // Picture statics use the whole client area as the area that reacts to the mouse.
    if (!paintsText_)
        return;
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, linkFont_);
    LONG style = GetWindowLongA(window_, GWL_STYLE);
    UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    RECT measured = client;
    // With DT_CALCRECT and DT_WORDBREAK, DrawTextA narrows the rectangle to short text, widens it
    // for a word longer than the control, and sets its bottom below the last line.
    DrawTextA(dc, label_.c_str(), static_cast<int>(label_.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | prefix);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    LONG width = measured.right - measured.left;
    // A word too wide for the control would push the rectangle past the client edge.
    if (width > client.right - client.left)
        width = client.right - client.left;
    LONG free = (client.right - client.left) - width;
    UINT align = AlignmentOf(style);
    // For example, with a client 200 wide, text 80 wide and SS_CENTER: free is 120, so the text
    // spans 60 to 140.
    textRect_.left = client.left + (align == DT_CENTER ? free / 2 : align == DT_RIGHT ? free : 0);
    textRect_.right = textRect_.left + width;
    textRect_.bottom = client.top + (measured.bottom - measured.top);
    if (textRect_.bottom > client.bottom)
        textRect_.bottom = client.bottom;
}

void Hyperlink::CreateTooltip() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // Owned by the control, so it is destroyed with it; TTS_ALWAYSTIP shows tips even when the
    // dialog is inactive.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!tooltip_)
        return;
    SendMessageA(tooltip_, TTM_ACTIVATE, TRUE, 0);
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    // With TTF_IDISHWND, uId is the control's handle, so the tip covers the whole control rather
    // than textRect_ alone.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    // The tip shows what a click would open, not the label.
    tool.lpszText = const_cast<char*>(target_.c_str());
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

bool Hyperlink::InsideText(POINT client) const {
    return PtInRect(&textRect_, client) != FALSE;
}

bool Hyperlink::CursorInsideText() const {
    POINT at = {};
    GetCursorPos(&at);
    // WM_SETCURSOR carries no position, so the cursor is read in screen coordinates and converted.
    ScreenToClient(window_, &at);
    return InsideText(at);
}

void Hyperlink::Paint(HDC dc) {
    LONG style = GetWindowLongA(window_, GWL_STYLE);
    UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, visited_ ? visitedColor_ : linkColor_);
    HGDIOBJ oldFont = SelectObject(dc, linkFont_);
    RECT rect = textRect_;
    // Uses the same rectangle and flags as the measurement, plus the alignment, so the drawn text
    // lands where the mouse is tested.
    DrawTextA(dc, label_.c_str(), static_cast<int>(label_.size()), &rect,
              DT_WORDBREAK | AlignmentOf(style) | prefix);
    // Drawn around the text only. WM_SETFOCUS and WM_KILLFOCUS invalidate the control so the
    // rectangle appears and disappears.
    if (GetFocus() == window_)
        DrawFocusRect(dc, &textRect_);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

void Hyperlink::Open() {
    if (target_.empty())
        return;
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", target_.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA returns a value above 32 on success.
    if (result <= 32)
        return; // a failed open leaves the link as it was
    visited_ = true;
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK Hyperlink::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR self) {
    auto* link = reinterpret_cast<Hyperlink*>(self);
    // The subclass must be removed before the window goes; the message is still passed on so
    // default processing completes.
    if (message == WM_NCDESTROY) {
        link->Detach();
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return link->OnMessage(message, wParam, lParam);
}

LRESULT Hyperlink::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = window_;
    // The tool has no TTF_SUBCLASS, so the tooltip sees mouse messages only through
    // TTM_RELAYEVENT.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL && tooltip_) {
        MSG relayed = {window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    // Decoded for every message, but only the mouse cases below use it.
    POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (paintsText_)
            InvalidateRect(window, nullptr, TRUE);
        // Both focus messages are answered here without default processing.
        return 0;
    case WM_ERASEBKGND:
        if (!paintsText_)
            break;
        {
            auto dc = reinterpret_cast<HDC>(wParam);
            // The parent's WM_CTLCOLORSTATIC brush makes the background match the dialog; the
            // button-face brush is used when the parent gives none.
            auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
                GetParent(window), WM_CTLCOLORSTATIC, wParam, reinterpret_cast<LPARAM>(window)));
            RECT client = {};
            GetClientRect(window, &client);
            FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        }
        // Returning 1 tells Windows the background has been erased.
        return 1;
    case WM_PAINT:
        if (!paintsText_)
            break;
        {
            PAINTSTRUCT paint = {};
            HDC dc = BeginPaint(window, &paint);
            // fErase is set when the background still needs erasing, so the same fill is done here
            // rather than skipped.
            if (paint.fErase)
                SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            Paint(dc);
            EndPaint(window, &paint);
        }
        return 0;
    case WM_PRINTCLIENT:
        if (!paintsText_)
            break;
        // WM_PRINTCLIENT draws the text without erasing the background first.
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETCURSOR:
        // Returning TRUE stops default processing from resetting the cursor, so the hand set on
        // WM_MOUSEMOVE stays; outside the text the default cursor returns.
        if (!target_.empty() && CursorInsideText())
            return TRUE;
        break;
    case WM_MOUSEMOVE:
        if (!target_.empty() && InsideText(at) && handCursor_)
            SetCursor(handCursor_);
        return 0;
    case WM_LBUTTONDOWN:
        // Capture is taken only when the press lands on the text.
        if (InsideText(at)) {
            SetFocus(window);
            SetCapture(window);
        }
        return 0;
    case WM_LBUTTONUP:
        // Opening needs both the press and the release on the text. A release elsewhere opens
        // nothing, and a release on the text after a press elsewhere finds no capture.
        if (GetCapture() == window) {
            ReleaseCapture();
            if (InsideText(at))
                Open();
        }
        return 0;
    case WM_GETDLGCODE: {
        // Characters come to the link. Enter is asked for too: otherwise the dialog takes it
        // for its default button and Enter never reaches a focused link.
        LRESULT code = DLGC_WANTCHARS;
        auto* key = reinterpret_cast<const MSG*>(lParam);
        // lParam may be null when the dialog manager asks without a message.
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) &&
            key->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_CHAR:
        // VK_RETURN and VK_SPACE equal the character codes of carriage return and space, so they
        // can be compared with WM_CHAR's character.
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            Open();
        return 0;
    default:
        break;
    }
    // Picture statics' painting and every unhandled message go to the control's own procedure.
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace qv

// A static control turned into a hyperlink: underlined in the link colour, a hand cursor and
// a tooltip with the target over its text, and a click, Space or Enter opens the target with
// the shell. Image and frame statics keep their own painting and gain only the click and the
// cursor.
#pragma once

#include <windows.h>

#include <string>

namespace qv {

class Hyperlink {
public:
    Hyperlink() = default;
    ~Hyperlink();
    Hyperlink(const Hyperlink&) = delete;
    Hyperlink& operator=(const Hyperlink&) = delete;

    // Subclasses control `id` of `dialog`. `label` (the text shown) defaults to the control's
    // text, `target` (what is opened) to the label. False when there is no such control.
    bool Attach(HWND dialog, int id, const char* label, const char* target);

    bool visited() const { return visited_; }

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ReadColours();
    void ComputeTextRect();
    void CreateTooltip();
    void Paint(HDC dc);
    bool InsideText(POINT client) const;
    bool CursorInsideText() const;
    void Open();
    void Detach();

    HWND window_ = nullptr;
    std::string label_;
    std::string target_;
    COLORREF linkColor_ = RGB(0, 0, 255);
    COLORREF visitedColor_ = RGB(128, 0, 128);
    bool visited_ = false;
    bool paintsText_ = true;
    HFONT linkFont_ = nullptr;
    HCURSOR handCursor_ = nullptr;
    HWND tooltip_ = nullptr;
    RECT textRect_ = {};
};

// The hand shown over a link: 32 x 32, hot spot (5, 0) at the fingertip.
HCURSOR CreateHandCursor(HINSTANCE instance);

} // namespace qv

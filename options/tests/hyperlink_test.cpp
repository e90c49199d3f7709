// The hyperlink control on plain windows: its cursor, what it asks of the dialog's keyboard
// handling, picture statics, and an open that fails.
#include "hyperlink.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::test {
namespace {

// The cursor is made from this executable's module. GetIconInfo hands back new bitmaps, which the
// test deletes at the end along with the cursor.
TEST(HandCursor, IsAThirtyTwoPixelHandWithItsHotSpotOnTheFingertip) {
    HCURSOR cursor = CreateHandCursor(GetModuleHandleW(nullptr));
    ASSERT_NE(cursor, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    // A monochrome cursor keeps its AND plane over its XOR plane in one 32 x 64 bitmap.
    BITMAP mask = {};
    ASSERT_TRUE(GetObjectW(info.hbmMask, sizeof mask, &mask));
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(mask.bmHeight, 64);
    // bmWidthBytes, not 32 / 8, is used as the row stride because GDI pads bitmap rows; 64 rows
    // hold both planes.
    std::vector<BYTE> bits(static_cast<std::size_t>(mask.bmWidthBytes) * 64);
    ASSERT_GT(GetBitmapBits(info.hbmMask, static_cast<LONG>(bits.size()), bits.data()), 0);
    // Reads pixel (x, y) of a plane: plane 0 is the AND mask in rows 0-31 and plane 1 the XOR mask
    // in rows 32-63, with the leftmost pixel in each byte's high bit. For example, bit(1, 5, 1)
    // reads row 33, byte 0, shifted right by 2.
    auto bit = [&](int plane, int x, int y) {
        return (bits[static_cast<std::size_t>((plane * 32 + y) * mask.bmWidthBytes + x / 8)] >>
                (7 - x % 8)) &
               1;
    };
    EXPECT_EQ(bit(0, 5, 0), 0) << "the hot spot lies on the hand";
    // An AND bit of 1 keeps the screen pixel, so the corners show through; an AND bit of 0 means
    // the cursor draws there.
    EXPECT_EQ(bit(0, 0, 0), 1) << "the corner is transparent";
    EXPECT_EQ(bit(0, 31, 31), 1);
    EXPECT_EQ(bit(0, 5, 1), 0);
    // Where the AND bit is 0, the XOR bit picks the colour: 1 is white and 0 is black.
    EXPECT_EQ(bit(1, 5, 1), 1) << "the finger is white inside its black outline";
    EXPECT_EQ(bit(1, 4, 1), 0);
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DestroyCursor(cursor);
}

class HyperlinkTest : public ::testing::Test {
protected:
    // Each test gets a fresh hidden popup STATIC as its parent; destroying it in TearDown also
    // destroys the child controls the test added.
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyWindow(parent_); }

    // The id travels in the HMENU argument, which is how a child window gets its control id, so
    // Attach can find the control under the parent.
    HWND AddStatic(int id, const wchar_t* text, DWORD style) {
        return CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 20,
                               parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

    // Builds the MSG a dialog passes in lParam with WM_GETDLGCODE, so the control can answer
    // differently for each key.
    static LRESULT DialogCode(HWND control, UINT message, WPARAM key) {
        MSG msg = {control, message, key, 0, 0, {}};
        return SendMessageW(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
    }

    HWND parent_ = nullptr;
};

TEST_F(HyperlinkTest, TakesCharactersAndEnterFromTheDialogButLeavesItEscape) {
    HWND control = AddStatic(10, L"www.example.com", SS_LEFT);
    Hyperlink link;
    ASSERT_TRUE(link.Attach(parent_, 10, nullptr, "http://www.example.com"));
    EXPECT_TRUE(GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY);
    // Enter also asks for the message, so the dialog hands Enter to the link instead of pressing
    // its default button; Escape and Tab ask only for characters and stay with the dialog.
    EXPECT_EQ(DialogCode(control, WM_KEYDOWN, VK_RETURN), DLGC_WANTCHARS | DLGC_WANTMESSAGE);
    EXPECT_EQ(DialogCode(control, WM_KEYDOWN, VK_ESCAPE), DLGC_WANTCHARS);
    EXPECT_EQ(DialogCode(control, WM_KEYDOWN, VK_TAB), DLGC_WANTCHARS);
    // With no MSG (lParam 0) the control still asks only for characters.
    EXPECT_EQ(SendMessageW(control, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);
}

TEST_F(HyperlinkTest, PictureStaticKeepsItsOwnPaintingAndGainsTheMouse) {
    // A black rectangle fills itself in the scheme's darkest shade; a bitmap static shows its
    // red bitmap. A link would draw only its text, none here, and leave the white.
    HDC screen = GetDC(nullptr);
    HBITMAP red = CreateCompatibleBitmap(screen, 200, 20);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, red);
    RECT all = {0, 0, 200, 20};
    HBRUSH redBrush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, redBrush);
    DeleteObject(redBrush);
    // The red bitmap is deselected before it goes to STM_SETIMAGE, because a bitmap can be
    // selected into only one device context at a time.
    SelectObject(memory, old);
    HBITMAP picture = CreateCompatibleBitmap(screen, 200, 20);
    ReleaseDC(nullptr, screen);
    // From here `memory` draws into `picture`; each case paints it white, prints the control into
    // it and reads back one pixel.
    old = SelectObject(memory, picture);

    struct Case {
        DWORD style;
        bool (*painted)(COLORREF pixel);
    } const cases[] = {
        {SS_BLACKRECT, [](COLORREF pixel) { return pixel != RGB(255, 255, 255); }},
        {SS_BITMAP, [](COLORREF pixel) { return pixel == RGB(255, 0, 0); }},
    };
    int id = 20;
    for (const Case& c : cases) {
        HWND control = AddStatic(id, L"", c.style);
        // Only the bitmap static gets the red bitmap; the black rectangle paints itself with no
        // image.
        if (c.style == SS_BITMAP)
            SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red));
        Hyperlink link;
        ASSERT_TRUE(link.Attach(parent_, id, nullptr, "http://www.example.com"));
        EXPECT_TRUE(GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY) << c.style;
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // WM_PRINTCLIENT makes the control paint its client area into `memory`, so the pixel at
        // (5, 5) shows whether the static's own painting ran.
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        EXPECT_TRUE(c.painted(GetPixel(memory, 5, 5))) << "static type " << c.style;
        DestroyWindow(control);
        ++id;
    }
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteObject(red);
    DeleteDC(memory);
    EXPECT_FALSE(Hyperlink().Attach(parent_, 99, nullptr, nullptr)) << "no such control";
}

TEST_F(HyperlinkTest, AFailedOpenLeavesTheLinkUnvisited) {
    HWND control = AddStatic(12, L"nowhere", SS_LEFT);
    Hyperlink link;
    ASSERT_TRUE(link.Attach(parent_, 12, nullptr, "qvnosuchscheme:nowhere"));
    // A typed space opens the link. The made-up scheme has nowhere to go, so the open fails and
    // visited() has to stay false.
    SendMessageW(control, WM_CHAR, VK_SPACE, 0);
    EXPECT_FALSE(link.visited());
}

} // namespace
} // namespace qv::test

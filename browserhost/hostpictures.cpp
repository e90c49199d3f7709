// Pictures of what is on the screen: saved as PNG for the documentation and read back pixel
// by pixel for colour checks.
#include "host.h"

#include <gdiplus.h>

namespace qvhost {

ScreenPicture::ScreenPicture(const RECT& area) {
    Copy(nullptr, area.right - area.left, area.bottom - area.top, area.left, area.top);
}

ScreenPicture::ScreenPicture(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    Copy(window, rect.right - rect.left, rect.bottom - rect.top, 0, 0);
}

// Wine draws a window into its own surface and hands that to the X server later: a copy of
// one window comes from the window's device context, which is up to date, where the
// screen's may still show what was there before.
void ScreenPicture::Copy(HWND window, int width, int height, int x, int y) {
    width_ = width;
    height_ = height;
    if (width_ <= 0 || height_ <= 0)
        return;
    HDC source = window ? GetWindowDC(window) : GetDC(nullptr);
    if (!source)
        return;
    HDC memory = CreateCompatibleDC(source);
    bitmap_ = CreateCompatibleBitmap(source, width_, height_);
    HGDIOBJ old = SelectObject(memory, bitmap_);
    BitBlt(memory, 0, 0, width_, height_, source, x, y, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(window, source);
}

ScreenPicture::~ScreenPicture() {
    if (bitmap_)
        DeleteObject(bitmap_);
}

bool ScreenPicture::Save(const std::string& path) const {
    if (!bitmap_)
        return false;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    bool saved = false;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            // The PNG encoder of GDI+.
            const CLSID png = {
                0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
            Gdiplus::Bitmap picture(bitmap_, nullptr);
            saved = picture.Save(Widen(ExpandPath(path)).c_str(), &png, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    return saved;
}

bool ScreenPicture::Holds(COLORREF colour) const {
    if (!bitmap_)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap_, 0, static_cast<UINT>(height_), pixels.data(), &info,
                         DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != height_)
        return false;
    // A 32-bit DIB holds blue in the low byte, a COLORREF red.
    DWORD want = (static_cast<DWORD>(GetRValue(colour)) << 16) |
                 (static_cast<DWORD>(GetGValue(colour)) << 8) | GetBValue(colour);
    for (DWORD pixel : pixels)
        if ((pixel & 0xFFFFFF) == want)
            return true;
    return false;
}

} // namespace qvhost

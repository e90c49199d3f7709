#include "sorvelindialog.h"

#include "handles.h"
#include "product.h"
#include "reminder_resource.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <gdiplus.h>

#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

constexpr char kCaption[] = "Quorvane Pro - Searching Directly from the Address Bar";
constexpr DWORD kUnset = 7; // a "ShowSorvelin" the program never writes

// Windows path of a file the build made: drive Z: is the Unix root under Wine.
std::string WinePath(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

struct DialogSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[128] = {};
    char cls[16] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, cls, sizeof cls);
    if (owner == search->pid && std::string(cls) == "#32770" && std::string(caption) == kCaption &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The reminder dialog of process `pid`, waited for up to ten seconds.
HWND WaitForDialog(DWORD pid) {
    DialogSearch search = {pid, nullptr};
    for (int i = 0; i < 400 && !search.found; ++i) {
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(25);
    }
    return search.found;
}

// Posts a click to a button and waits until its check state is `wanted`. Posted messages
// are handled in order, so everything posted before has been handled by then.
bool ClickUntil(HWND button, LRESULT wanted) {
    PostMessageA(button, BM_CLICK, 0, 0);
    for (int i = 0; i < 400; ++i) {
        if (SendMessageA(button, BM_GETCHECK, 0, 0) == wanted)
            return true;
        Sleep(25);
    }
    return false;
}

bool ReadShowSorvelin(DWORD* value) {
    DWORD size = sizeof *value;
    return RegGetValueA(HKEY_CURRENT_USER, kProductKey, "ShowSorvelin", RRF_RT_REG_DWORD, nullptr,
                        value, &size) == ERROR_SUCCESS;
}
void WriteShowSorvelin(DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, kProductKey, "ShowSorvelin", REG_DWORD, &value,
                    sizeof value);
}

// Sorvelin.exe run as the browser add-on runs it; the user's "ShowSorvelin" is put back
// afterwards, since other programs in this Wine prefix read it.
class SorvelinProgramTest : public testing::Test {
protected:
    void SetUp() override {
        hadValue_ = ReadShowSorvelin(&saved_);
        WriteShowSorvelin(kUnset);
    }
    void TearDown() override {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.get(), 99);
        if (hadValue_)
            WriteShowSorvelin(saved_);
        else
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kProductKey, "ShowSorvelin");
    }

    HWND Start() {
        std::string exe = WinePath(QV_SORVELIN_EXE);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::vector<char> commandLine(exe.begin(), exe.end());
        commandLine.push_back('\0');
        if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &si, &pi))
            return nullptr;
        process_.reset(pi.hProcess);
        CloseHandle(pi.hThread);
        return WaitForDialog(pi.dwProcessId);
    }
    // The exit code, or 0xDEAD when the program did not end within ten seconds.
    DWORD ExitCode() {
        if (WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0)
            return 0xDEAD;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    static DWORD Stored() {
        DWORD value = 0xDEAD;
        return ReadShowSorvelin(&value) ? value : 0xDEAD;
    }

    UniqueHandle process_;
    bool hadValue_ = false;
    DWORD saved_ = 0;
};

TEST_F(SorvelinProgramTest, OkWithoutTouchingTheBoxWritesOneAndExitsOne) {
    HWND dialog = Start();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(dialog, IDC_SHOW_AGAIN), BM_GETCHECK, 0, 0));
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(1u, ExitCode());
    EXPECT_EQ(1u, Stored());
}

TEST_F(SorvelinProgramTest, UncheckingTheBoxWritesZeroAndExitsZero) {
    HWND dialog = Start();
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(ClickUntil(GetDlgItem(dialog, IDC_SHOW_AGAIN), BST_UNCHECKED));
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(0u, ExitCode());
    EXPECT_EQ(0u, Stored());
}

TEST_F(SorvelinProgramTest, EscapeAndAltF4LeaveItOpenAndWriteNothing) {
    HWND dialog = Start();
    ASSERT_NE(nullptr, dialog);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    HWND focus = gui.hwndFocus ? gui.hwndFocus : dialog;
    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    // Alt+F4: F4 with the Alt context bit, then the close command it turns into.
    PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    HWND box = GetDlgItem(dialog, IDC_SHOW_AGAIN);
    // Two rounds, so that what those messages posted in turn has been handled as well.
    ASSERT_TRUE(ClickUntil(box, BST_UNCHECKED));
    ASSERT_TRUE(ClickUntil(box, BST_CHECKED));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process_.get(), 0));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(kUnset, Stored());

    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(1u, ExitCode());
    EXPECT_EQ(1u, Stored());
}

std::vector<std::string> g_opened;
void RecordOpen(const char* address) {
    g_opened.push_back(address);
}

// The dialog shown by this test process, from the same resources as the program's. The
// process's HKEY_CURRENT_USER is redirected to a key of its own.
class SorvelinDialogTest : public testing::Test {
protected:
    static constexpr char kRoot[] = "Software\\QuorvaneTests\\Sorvelin";
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
        HKEY root = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &root, nullptr));
        root_.reset(root);
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, root_.get()));
        g_opened.clear();
        SetForumOpener(RecordOpen);
    }
    void TearDown() override {
        SetForumOpener(nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        root_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
    }
    UniqueHkey root_;
};

TEST_F(SorvelinDialogTest, ImageClickOpensTheForumAndClosesWithTheBox) {
    std::thread user([] {
        HWND dialog = WaitForDialog(GetCurrentProcessId());
        if (!dialog)
            return;
        ClickUntil(GetDlgItem(dialog, IDC_SHOW_AGAIN), BST_UNCHECKED);
        // A mouse click on the picture: the control itself reports it to the dialog.
        HWND image = GetDlgItem(dialog, IDC_FORUM_IMAGE);
        PostMessageA(image, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageA(image, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        for (int i = 0; i < 400 && IsWindow(dialog); ++i)
            Sleep(25);
        if (IsWindow(dialog)) { // the click did not close it: end the test's dialog
            ADD_FAILURE() << "the dialog stayed open after the click on the picture";
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
    });
    INT_PTR result = RunSorvelin(GetModuleHandleA(nullptr));
    user.join();
    EXPECT_EQ(0, result);
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ(kForumAddress, g_opened[0]);
    EXPECT_EQ(0u, []() {
        DWORD value = 0xDEAD;
        ReadShowSorvelin(&value);
        return value;
    }());
}

// Saves `bitmap` as a PNG file with GDI+.
bool SavePng(HBITMAP bitmap, const wchar_t* path) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool saved = false;
    {
        UINT count = 0, size = 0;
        Gdiplus::GetImageEncodersSize(&count, &size);
        std::vector<BYTE> buffer(size);
        auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
        if (size && Gdiplus::GetImageEncoders(count, size, encoders) == Gdiplus::Ok) {
            Gdiplus::Bitmap image(bitmap, nullptr);
            for (UINT i = 0; i < count; ++i) {
                if (std::wstring(encoders[i].MimeType) == L"image/png") {
                    saved = image.Save(path, &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
                    break;
                }
            }
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

TEST_F(SorvelinDialogTest, Screenshot) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SORVELIN),
                                     nullptr, SorvelinDialogProc, 0);
    ASSERT_NE(nullptr, dialog);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    RECT rect;
    GetWindowRect(dialog, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(nullptr, bitmap);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The window as it is on the display: under Wine, PrintWindow leaves out the frame and
    // the child controls.
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC wdc = GetWindowDC(dialog);
    EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, wdc, 0, 0, SRCCOPY));
    ReleaseDC(dialog, wdc);
    SelectObject(memory, old);
    DeleteDC(memory);

    // The picture shows the dialog: the header artwork (blue) where its dialog units put it,
    // and the check box's label in dark text.
    const auto* pixels = static_cast<const DWORD*>(bits);
    auto pixel = [&](POINT p) { return pixels[p.y * width + p.x] & 0xFFFFFF; };
    POINT client = {0, 0};
    ClientToScreen(dialog, &client);
    RECT header = {7, 7, 7 + 184, 7 + 41};
    MapDialogRect(dialog, &header);
    POINT middle = {client.x - rect.left + (header.left + header.right) / 2,
                    client.y - rect.top + (header.top + 10)};
    DWORD blue = pixel(middle);
    EXPECT_GT(static_cast<int>(blue & 0xFF), static_cast<int>((blue >> 16) & 0xFF) + 40)
        << std::hex << blue;
    RECT box;
    GetWindowRect(GetDlgItem(dialog, IDC_SHOW_AGAIN), &box);
    int dark = 0;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x) {
            DWORD c = pixel({x - rect.left, y - rect.top});
            dark += (c & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80;
        }
    EXPECT_GT(dark, 50);
    DestroyWindow(dialog);

    std::string path = WinePath(QV_SCREENSHOT_PNG);
    EXPECT_TRUE(SavePng(bitmap, std::wstring(path.begin(), path.end()).c_str()));
    DeleteObject(bitmap);
}

} // namespace
} // namespace qv

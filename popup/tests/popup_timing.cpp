// Timing harness for the popup decision under Wine (not a test): NewWindow2 to Cancel with
// the white list object living in this process, and living in another process.
// Usage: popup_timing [entries]   (the second process is this program with "client").
#include "historyregion.h"
#include "newwindow.h"
#include "settingsstore.h"
#include "whitelistclient.h"

#include "listtiming.h"

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kRounds = 200;

// One NewWindow2 from `opener`; true when the window was cancelled.
bool Decide(qv::PopupWindowState& state, const wchar_t* opener) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    IDispatch* window = nullptr;
    VARIANT args[2];
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    V_VT(&args[1]) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&args[1]) = &window;
    DISPPARAMS params = {args, nullptr, 2, 0};
    qv::DecideNewWindowFor(state, opener, &params);
    return cancel == VARIANT_TRUE;
}

// Times kRounds decisions for a listed page (allowed) and an unlisted one (blocked: notified
// with the default options but for the sound, counted, stored and listed).
bool TimeDecisions(const char* who, const wchar_t* path) {
    qv::Settings() = qv::kInitialSettings;
    qv::Settings().playDefaultSound = 0;
    qv::OpenHistoryBuffer("QvPopupTimingHistory");
    HANDLE mutex = CreateMutexA(nullptr, FALSE, qv::kDataMutexName);
    long armed = 1, gesture = 0;
    qv::PopupWindowState state;
    state.popupBlockArmed = &armed;
    state.userGesture = &gesture;
    state.dataMutex = mutex;
    state.whiteListPath = path;
    bool ok = true;
    // First with a browser window open on this thread, as in a browser: the window's hold
    // keeps the list bound from the first decision on. Then the same without a window, where
    // every decision binds and releases (what every decision did before windows held it).
    double held = 0, heldBlocked = 0, heldFirst = 0;
    {
        qv::WhiteListHold window;
        double t0 = qvtest::NowMicroseconds();
        ok = !Decide(state, L"http://www.site000123.example.com/a/b/page.html?x=1");
        heldFirst = qvtest::NowMicroseconds() - t0;
        t0 = qvtest::NowMicroseconds();
        for (int i = 0; ok && i < kRounds; ++i)
            ok = !Decide(state, L"http://www.site000123.example.com/a/b/page.html?x=1");
        held = (qvtest::NowMicroseconds() - t0) / kRounds;
        t0 = qvtest::NowMicroseconds();
        for (int i = 0; ok && i < kRounds; ++i)
            ok = Decide(state, L"http://www.nowhere.org/a/b/page.html?x=1");
        heldBlocked = (qvtest::NowMicroseconds() - t0) / kRounds;
    }
    double t0 = qvtest::NowMicroseconds();
    ok = ok && !Decide(state, L"http://www.site000123.example.com/a/b/page.html?x=1");
    double first = qvtest::NowMicroseconds() - t0;
    t0 = qvtest::NowMicroseconds();
    for (int i = 0; ok && i < kRounds; ++i)
        ok = !Decide(state, L"http://www.site000123.example.com/a/b/page.html?x=1");
    double allowed = (qvtest::NowMicroseconds() - t0) / kRounds;
    t0 = qvtest::NowMicroseconds();
    for (int i = 0; ok && i < kRounds; ++i)
        ok = Decide(state, L"http://www.nowhere.org/a/b/page.html?x=1");
    double blocked = (qvtest::NowMicroseconds() - t0) / kRounds;
    // The same page with the white list off: the decision without the lookup.
    qv::Settings().enableWhiteList = 0;
    t0 = qvtest::NowMicroseconds();
    for (int i = 0; ok && i < kRounds; ++i)
        ok = Decide(state, L"http://www.nowhere.org/a/b/page.html?x=1");
    double unlooked = (qvtest::NowMicroseconds() - t0) / kRounds;
    CloseHandle(mutex);
    if (ok)
        std::printf("%-14s window open (list kept): first %9.1f us | allowed %8.1f us | blocked "
                    "%8.1f us\n"
                    "%-14s no window (bind per decision): first %9.1f us | allowed %8.1f us | "
                    "blocked %8.1f us | blocked, white list off %7.1f us\n",
                    who, heldFirst, held, heldBlocked, who, first, allowed, blocked, unlooked);
    else
        std::printf("%-14s a decision went the wrong way\n", who);
    return ok;
}

int Client(const wchar_t* path) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    int rc = TimeDecisions("other process", path) ? 0 : 1;
    CoUninitialize();
    return rc;
}

int Host(int entries) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    std::string path = qvtest::WriteSampleListFile("qv-popup-timing-", entries);
    std::wstring wpath(path.begin(), path.end());

    int rc = 1;
    {
        // Keeps the list alive in this process for both rounds.
        Microsoft::WRL::ComPtr<IDispatch> holder;
        HRESULT hr = CoGetObject(wpath.c_str(), nullptr, qv::kIidWhiteList,
                                 reinterpret_cast<void**>(holder.GetAddressOf()));
        if (SUCCEEDED(hr)) {
            std::printf("list of %d entries\n", entries);
            rc = TimeDecisions("same process", wpath.c_str()) ? 0 : 1;
            if (!qvtest::RunClientProcess(wpath))
                rc = 1;
        } else {
            std::printf("binding the list failed: 0x%08lx (is Tolbrane.dll registered?)\n", hr);
        }
    }
    DeleteFileA(path.c_str());
    CoUninitialize();
    return rc;
}

} // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int rc;
    if (argc == 3 && std::wcscmp(argv[1], L"client") == 0)
        rc = Client(argv[2]);
    else
        rc = Host(argc >= 2 ? _wtoi(argv[1]) : 1000);
    LocalFree(argv);
    return rc;
}

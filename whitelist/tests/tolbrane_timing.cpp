// Timing harness for the shared white list under Wine (not a test): how long a bind and a
// call take in the process that holds the list and from a second process.
// Usage: tolbrane_timing [entries]   (the second process is this program with "client").
#include <Tolbrane_h.h>

#include "listtiming.h"

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kRounds = 200;

HRESULT Bind(const wchar_t* path, ComPtr<IWhiteList>& list) {
    list.Reset();
    return CoGetObject(path, nullptr, IID_IWhiteList,
                       reinterpret_cast<void**>(list.GetAddressOf()));
}

bool Find(IWhiteList* list, BSTR url) {
    VARIANT_BOOL found = VARIANT_FALSE;
    return SUCCEEDED(list->Find(url, &found)) && found == VARIANT_TRUE;
}

// Times a first bind, then kRounds of bind + Find + release, then kRounds of Find on one
// held pointer. Returns false when a bind or call failed.
bool TimeBinds(const char* who, const wchar_t* path) {
    BSTR url = SysAllocString(L"http://www.site000123.example.com/a/b/page.html?x=1");
    ComPtr<IWhiteList> list;
    double t0 = qvtest::NowMicroseconds();
    bool ok = SUCCEEDED(Bind(path, list)) && Find(list.Get(), url);
    double first = qvtest::NowMicroseconds() - t0;
    t0 = qvtest::NowMicroseconds();
    for (int i = 0; ok && i < kRounds; ++i) {
        ComPtr<IWhiteList> again;
        ok = SUCCEEDED(Bind(path, again)) && Find(again.Get(), url);
    }
    double bindAndCall = (qvtest::NowMicroseconds() - t0) / kRounds;
    t0 = qvtest::NowMicroseconds();
    for (int i = 0; ok && i < kRounds; ++i)
        ok = Find(list.Get(), url);
    double call = (qvtest::NowMicroseconds() - t0) / kRounds;
    SysFreeString(url);
    if (ok)
        std::printf("%-15s first bind + Find %9.1f us | bind + Find + release %8.1f us | "
                    "Find %7.1f us\n",
                    who, first, bindAndCall, call);
    return ok;
}

int Client(const wchar_t* path) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    int rc = TimeBinds("other process", path) ? 0 : 1;
    CoUninitialize();
    return rc;
}

int Host(int entries) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    std::string path = qvtest::WriteSampleListFile("qv-timing-", entries);
    std::wstring wpath(path.begin(), path.end());

    int rc = 1;
    {
        // A bind with no live list creates one and loads the file; against a raw read of the
        // same file, interleaved, best of five.
        ComPtr<IWhiteList> holder;
        double load = 1e18, raw = 1e18;
        HRESULT hr = S_OK;
        for (int round = 0; round < 5 && SUCCEEDED(hr); ++round) {
            holder.Reset();
            raw = std::min(raw, qvtest::RawReadMicroseconds(path));
            double t0 = qvtest::NowMicroseconds();
            hr = Bind(wpath.c_str(), holder);
            load = std::min(load, qvtest::NowMicroseconds() - t0);
        }
        if (SUCCEEDED(hr)) {
            std::printf("list of %d entries: bind that creates and loads %9.1f us | raw read "
                        "%9.1f us | ratio %.1fx\n",
                        entries, load, raw, load / raw);
            rc = TimeBinds("same process", wpath.c_str()) ? 0 : 1;

            if (!qvtest::RunClientProcess(wpath))
                rc = 1;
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

// Timing harness for the shared white list under Wine (not a test): how long a bind and a
// call take in the process that holds the list and from a second process.
// Usage: tolbrane_timing [entries]   (the second process is this program with "client").
#include <Tolbrane_h.h>

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cwchar>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kRounds = 200;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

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
    double t0 = Now();
    bool ok = SUCCEEDED(Bind(path, list)) && Find(list.Get(), url);
    double first = Now() - t0;
    t0 = Now();
    for (int i = 0; ok && i < kRounds; ++i) {
        ComPtr<IWhiteList> again;
        ok = SUCCEEDED(Bind(path, again)) && Find(again.Get(), url);
    }
    double bindAndCall = (Now() - t0) / kRounds;
    t0 = Now();
    for (int i = 0; ok && i < kRounds; ++i)
        ok = Find(list.Get(), url);
    double call = (Now() - t0) / kRounds;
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
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path =
        std::string(temp) + "qv-timing-" + std::to_string(GetCurrentProcessId()) + ".qtx";
    std::wstring wpath(path.begin(), path.end());
    std::string bytes = "#qmr\r\r\n";
    char entry[64];
    for (int i = 0; i < entries; ++i) {
        std::snprintf(entry, sizeof entry, "www.site%06d.example.com\r\n", i);
        bytes += entry;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);

    int rc = 1;
    {
        // A bind with no live list creates one and loads the file.
        ComPtr<IWhiteList> holder;
        double t0 = Now();
        HRESULT hr = Bind(wpath.c_str(), holder);
        double load = Now() - t0;
        if (SUCCEEDED(hr)) {
            std::printf("list of %d entries: bind that creates and loads %9.1f us\n", entries,
                        load);
            rc = TimeBinds("same process", wpath.c_str()) ? 0 : 1;

            wchar_t self[MAX_PATH];
            GetModuleFileNameW(nullptr, self, MAX_PATH);
            std::wstring command = L"\"" + std::wstring(self) + L"\" client \"" + wpath + L"\"";
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
            PROCESS_INFORMATION process{};
            std::fflush(stdout);
            if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process)) {
                DWORD index = 0;
                // Calls from the other process arrive as messages on this thread.
                CoWaitForMultipleHandles(0, 120000, 1, &process.hProcess, &index);
                DWORD code = 1;
                GetExitCodeProcess(process.hProcess, &code);
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
                if (code != 0)
                    rc = 1;
            }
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

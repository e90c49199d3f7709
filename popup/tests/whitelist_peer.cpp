// A second browser process for the white list tests, deciding as a browser window does (with
// a hold on the list) and storing the list as the options sheet does.
//   whitelist_peer store PATH HOST   decides on http://HOST/ (not listed), stores the list with
//                                    HOST added, decides again (listed)
//   whitelist_peer serve PATH HOST EVENT   binds first (so the live list is here), stores HOST,
//                                    signals EVENT and serves calls until it is ended
// Exit codes: 0 success, 2 usage, 3 COM, 10 store failed, 11 listed too early, 12 not listed.
#include "whitelistclient.h"

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;

// The options sheet's store path: under the data mutex, bind the list, read it, then
// DeleteAll and one Add per entry.
bool StoreWithEntry(const wchar_t* path, const wchar_t* host) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "QvWhiteListPeerMutex");
    if (!mutex || WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0)
        return false;
    bool ok = false;
    {
        ComPtr<qv::IWhiteListClient> list;
        if (SUCCEEDED(CoGetObject(path, nullptr, qv::kIidWhiteList,
                                  reinterpret_cast<void**>(list.GetAddressOf())))) {
            std::vector<std::wstring> entries;
            BSTR entry = nullptr;
            for (HRESULT hr = list->GetFirst(&entry); hr == S_OK; hr = list->GetNext(&entry)) {
                entries.emplace_back(entry, SysStringLen(entry));
                SysFreeString(entry);
                entry = nullptr;
            }
            entries.emplace_back(host);
            ok = SUCCEEDED(list->DeleteAll());
            for (const std::wstring& e : entries) {
                BSTR text = SysAllocString(e.c_str());
                ok = ok && text && SUCCEEDED(list->Add(text));
                SysFreeString(text);
            }
        }
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return ok;
}

bool Listed(HANDLE mutex, const wchar_t* path, const wchar_t* host) {
    std::string url = "http://";
    for (const wchar_t* p = host; *p; ++p)
        url.push_back(static_cast<char>(*p));
    url += "/";
    return qv::WhiteListFinds(mutex, path, url.c_str());
}

int Run(int argc, wchar_t** argv) {
    if (argc < 4)
        return 2;
    const wchar_t* path = argv[2];
    const wchar_t* host = argv[3];
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    qv::WhiteListHold window;
    if (std::wcscmp(argv[1], L"store") == 0) {
        if (Listed(mutex, path, host))
            return 11;
        if (!StoreWithEntry(path, host))
            return 10;
        return Listed(mutex, path, host) ? 0 : 12;
    }
    if (std::wcscmp(argv[1], L"serve") == 0 && argc == 5) {
        if (Listed(mutex, path, host))
            return 11;
        if (!StoreWithEntry(path, host))
            return 10;
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
        if (!ready || !SetEvent(ready))
            return 2;
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD index = 0;
        CoWaitForMultipleHandles(0, 120000, 1, &never, &index);
        return 0;
    }
    return 2;
}

} // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    int code = Run(argc, argv);
    CoUninitialize();
    LocalFree(argv);
    return code;
}

// A second process for the sharing tests: binds the list file given as the first argument,
// checks that the second argument is covered and adds the third.
// Exit codes: 0 success, 2 usage, 3 COM, 10 bind failed, 11 not covered, 12 add failed.
#include <Tolbrane_h.h>

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 4)
        return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    int code = 0;
    {
        Microsoft::WRL::ComPtr<IWhiteList> list;
        BSTR find = SysAllocString(argv[2]);
        BSTR add = SysAllocString(argv[3]);
        VARIANT_BOOL found = VARIANT_FALSE;
        if (FAILED(CoGetObject(argv[1], nullptr, IID_IWhiteList,
                               reinterpret_cast<void**>(list.GetAddressOf()))))
            code = 10;
        else if (FAILED(list->Find(find, &found)) || found != VARIANT_TRUE)
            code = 11;
        else if (FAILED(list->Add(add)))
            code = 12;
        SysFreeString(find);
        SysFreeString(add);
    }
    CoUninitialize();
    LocalFree(argv);
    return code;
}

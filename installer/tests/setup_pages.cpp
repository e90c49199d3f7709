// Runs the setup program with its pages and clicks through them as a user would:
//   setup_pages SETUP [FIRST_PAGE_MS]
// starts SETUP, waits for its window, stays FIRST_PAGE_MS on the first page (so a picture
// of it can be taken), then presses the default button (Next, Install, Finish) whenever it
// is enabled until setup ends. Exits with setup's exit code; 98 when no window appeared
// within 30 s, 99 when SETUP cannot be started.
#include "handles.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

struct Search {
    DWORD processId;
    HWND window;
};

BOOL CALLBACK FindSetupWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && IsWindowVisible(window) &&
        GetDlgItem(window, IDOK) != nullptr) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 99;
    std::string line = std::string("\"") + argv[1] + "\"";
    DWORD firstPageMs = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 99;
    qv::UniqueHandle thread(process.hThread);
    qv::UniqueHandle setup(process.hProcess);

    Search search = {process.dwProcessId, nullptr};
    for (int i = 0; i < 300 && !search.window; ++i) {
        if (WaitForSingleObject(setup.get(), 100) == WAIT_OBJECT_0)
            break;
        EnumWindows(FindSetupWindow, reinterpret_cast<LPARAM>(&search));
    }
    if (!search.window) {
        TerminateProcess(setup.get(), 98);
        return 98;
    }
    Sleep(firstPageMs);
    while (WaitForSingleObject(setup.get(), 200) == WAIT_TIMEOUT) {
        HWND next = GetDlgItem(search.window, IDOK);
        if (next && IsWindowEnabled(next) && IsWindowVisible(next))
            PostMessageA(search.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(next));
    }
    DWORD code = 99;
    GetExitCodeProcess(setup.get(), &code);
    return static_cast<int>(code);
}

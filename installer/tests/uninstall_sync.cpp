// Runs the uninstaller of an installation folder silently and waits for it:
//   uninstall_sync DIR [OPTION...]
// starts  "DIR\uninstall.exe" /S OPTION... _?=DIR  and exits with its exit code (99 when it
// cannot be started). The uninstaller honours "_?=" only unquoted and last, which a command
// line built from separate arguments would quote, so this builds the line itself. With
// "_?=" the uninstaller runs in place instead of from a copy in the temporary folder, so it
// has finished when it exits.
#include "handles.h"

#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 99;
    std::string dir = argv[1];
    std::string line = "\"" + dir + "\\uninstall.exe\" /S";
    for (int i = 2; i < argc; ++i)
        line += std::string(" ") + argv[i];
    line += " _?=" + dir;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 99;
    qv::UniqueHandle thread(process.hThread);
    qv::UniqueHandle uninstaller(process.hProcess);
    WaitForSingleObject(uninstaller.get(), INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(uninstaller.get(), &code);
    return static_cast<int>(code);
}

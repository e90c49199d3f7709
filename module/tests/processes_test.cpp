// Quorvane.dll in several processes: who may load it, and what they share.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Returns the program's exit code, 1000 plus the error when it cannot start, or 999 if it does not
// finish within 60 seconds. None of these overlap the probe's codes of 0 to 9.
DWORD RunProgram(const std::string& program, const std::string& arguments) {
    // The program's own quoted path is repeated as the first argument, so the started program sees
    // its real arguments from argv[1] onward.
    std::string command = "\"" + program + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return 1000 + GetLastError();
    DWORD code = 999;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

std::string TempFolder(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps folders of concurrent test runs apart; GetTempPathA's result ends in a
    // backslash, so the name appends directly.
    return std::string(temp) + name + std::to_string(GetCurrentProcessId());
}

TEST(LoadingProcesses, RefusesAnyExecutablePathHoldingExplorerExe) {
    const struct {
        const char* folder; // under a private temp folder; may be empty
        const char* exe;
        DWORD expected; // 0 loaded, 1 refused
    } cases[] = {
        {"", "EXPLORER.EXE", 1}, {"", "explorer.exe", 1}, {"Explorer.Exe.d", "probe.exe", 1},
        {"", "iexplore.exe", 0}, {"", "explorer.com", 0},
    };
    const std::string root = TempFolder("qvexe");
    CreateDirectoryA(root.c_str(), nullptr);
    for (const auto& c : cases) {
        // An empty folder entry means the copy goes straight into the root.
        std::string folder = root + (c.folder[0] ? std::string("\\") + c.folder : "");
        CreateDirectoryA(folder.c_str(), nullptr);
        std::string exe = folder + "\\" + c.exe;
        ASSERT_TRUE(CopyFileA(QV_PROBE_PATH, exe.c_str(), FALSE)) << exe;
        // The case "Explorer.Exe.d\probe.exe" is refused because the lower-cased path holds
        // explorer.exe, even though the executable is not named that way. "iexplore.exe" and
        // "explorer.com" do not contain it, so they load.
        EXPECT_EQ(c.expected, RunProgram(exe, std::string("load \"") + QV_DLL_PATH + "\"")) << exe;
        DeleteFileA(exe.c_str());
        if (c.folder[0])
            RemoveDirectoryA(folder.c_str());
    }
    RemoveDirectoryA(root.c_str());
}

char* SharedSection(HMODULE module) {
    auto* base = reinterpret_cast<char*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // Section names fill eight bytes with no terminator guaranteed, hence strncmp with 8; the
        // shared flag must also be set.
        if (std::strncmp(reinterpret_cast<char*>(section->Name), ".shared", 8) == 0 &&
            (section->Characteristics & IMAGE_SCN_MEM_SHARED))
            return base + section->VirtualAddress;
    }
    return nullptr;
}

// Offsets of fields of the settings record, which opens the library's shared section.
constexpr int kBlockedTotalOffset = 4;
constexpr int kEnableOffset = 12;
constexpr int kHotkeyOffset = 28;
constexpr int kFirstWindowOffset = 332;

// Counts the temporary files matching the pattern, so the test can check that the history region's
// backing file goes away.
int TemporaryRegionFiles() {
    char pattern[MAX_PATH];
    GetTempPathA(MAX_PATH, pattern);
    lstrcatA(pattern, "TFR*.tmp");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do
        ++count;
    while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

TEST(LoadingProcesses, ASecondProcessSharesTheSettingsSectionAndTheHistoryRegion) {
    const int filesBefore = TemporaryRegionFiles();
    HMODULE module = LoadLibraryA(QV_DLL_PATH);
    ASSERT_NE(nullptr, module);
    char* section = SharedSection(module);
    ASSERT_NE(nullptr, section) << "the settings live in a shared section";
    long value = 0;
    std::memcpy(&value, section + kEnableOffset, 4);
    EXPECT_EQ(1, value);
    std::memcpy(&value, section + kHotkeyOffset, 4);
    // Loading alone produced these values, before this test wrote anything.
    EXPECT_EQ(17, value);
    long total = 31337, window = 0x10203;
    std::memcpy(section + kBlockedTotalOffset, &total, 4);
    std::memcpy(section + kFirstWindowOffset, &window, 4);

    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "PubBlockedSiteList");
    ASSERT_NE(nullptr, mapping) << "loading opened or created the history region";
    char* region = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 8196));
    ASSERT_NE(nullptr, region);
    EXPECT_EQ('\0', region[0]);
    // Every byte equals the one after it, and the first is zero, so the whole mapped view is zero.
    EXPECT_EQ(0, std::memcmp(region, region + 1, 8195)) << "a new region is zero-filled";
    std::strcpy(region, "http://popups.example/\n");

    const std::string dll = std::string("\"") + QV_DLL_PATH + "\"";
    // A separate process reading back what this one wrote shows the section and the region are
    // shared, not copied.
    EXPECT_EQ(0u, RunProgram(QV_PROBE_PATH, "shared " + dll + " 4 31337"));
    // 66051 is 0x10203 written in decimal, the value stored at kFirstWindowOffset above.
    EXPECT_EQ(0u, RunProgram(QV_PROBE_PATH, "shared " + dll + " 332 66051"));
    EXPECT_EQ(0u, RunProgram(QV_PROBE_PATH, "region " + dll + " http://popups.example/"));

    // The values written are zeroed again, so nothing leaks into later loads in other processes.
    std::memset(region, 0, 8196);
    std::memset(section + kBlockedTotalOffset, 0, 4);
    std::memset(section + kFirstWindowOffset, 0, 4);
    UnmapViewOfFile(region);
    CloseHandle(mapping);
    // Freed last, after this process's own view and handle are gone, so no holder of the mapping
    // remains.
    FreeLibrary(module);
    // Nobody else holds it now: unloading unmapped it and the region is gone.
    HANDLE gone = OpenFileMappingA(FILE_MAP_READ, FALSE, "PubBlockedSiteList");
    EXPECT_EQ(nullptr, gone);
    if (gone)
        CloseHandle(gone);
    EXPECT_EQ(filesBefore, TemporaryRegionFiles()) << "and so is its backing file";
}

} // namespace

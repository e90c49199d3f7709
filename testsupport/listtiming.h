// Pieces of the white list timing harnesses under Wine: a clock, a sample list file and the
// second process that repeats the measurements. Not tests; Windows only.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

namespace qvtest {

// Microseconds from the performance counter.
inline double NowMicroseconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Writes a list file of `entries` host names "www.siteNNNNNN.example.com" into the temp
// folder and returns its path; the caller deletes it.
inline std::string WriteSampleListFile(const char* prefix, int entries) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + prefix + std::to_string(GetCurrentProcessId()) + ".qtx";
    std::string bytes = "#qmr\r\r\n";
    char entry[64];
    for (int i = 0; i < entries; ++i) {
        std::snprintf(entry, sizeof entry, "www.site%06d.example.com\r\n", i);
        bytes += entry;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return path;
}

// Microseconds to read the whole file at `path` into memory, as a list load does.
inline double RawReadMicroseconds(const std::string& path) {
    double t0 = NowMicroseconds();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    return NowMicroseconds() - t0;
}

// Runs this program again as `program client LISTPATH`, sharing the console, and waits for
// it while pumping COM calls (calls from the other process arrive as messages on this
// thread). True when it exited with 0.
inline bool RunClientProcess(const std::wstring& listPath) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" client \"" + listPath + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    DWORD index = 0;
    CoWaitForMultipleHandles(0, 120000, 1, &process.hProcess, &index);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

} // namespace qvtest

// Registry and files: the settings a scenario writes for the add-on and reads back from it,
// files it puts in place, shared memory other processes leave behind, and the addresses the
// add-on has the shell open.
#include "host.h"

#include <algorithm>

namespace qvhost {

// Splits "HKCU\\path" or "HKLM\\path" into its root and path; false for anything else.
bool SplitRegistryPath(const std::string& text, HKEY& root, std::string& path) {
    if (text.rfind("HKCU\\", 0) == 0)
        root = HKEY_CURRENT_USER;
    else if (text.rfind("HKLM\\", 0) == 0)
        root = HKEY_LOCAL_MACHINE;
    else
        return false;
    path = text.substr(5);
    return true;
}

// The value NAME under KEY as the transcript shows it: a DWORD in decimal, text as it is,
// "(missing)" when the key or the value does not exist.
std::string RegistryText(const std::string& full, const std::string& name) {
    HKEY root = nullptr, key = nullptr;
    std::string path;
    if (!SplitRegistryPath(full, root, path) ||
        RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(missing)";
    BYTE data[8192] = {};
    DWORD type = 0, size = sizeof(data) - 1;
    LONG r = RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return "(missing)";
    if (type == REG_DWORD && size == sizeof(DWORD))
        return std::to_string(*reinterpret_cast<DWORD*>(data));
    return reinterpret_cast<char*>(data);
}

// A file path with %VARIABLES% of the environment expanded.
std::string ExpandPath(const std::string& path) {
    char expanded[MAX_PATH * 2] = {};
    DWORD n = ExpandEnvironmentStringsA(path.c_str(), expanded, sizeof expanded);
    return n > 0 && n <= sizeof expanded ? std::string(expanded) : path;
}
void Host::CheckRegistry(const std::string& full, const std::string& name,
                         const std::string& want) {
    HKEY root = nullptr;
    std::string path;
    if (!SplitRegistryPath(full, root, path)) {
        Fail("registry key %s is not under HKCU or HKLM", full.c_str());
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        // A key that is not there holds no value either.
        if (want != "(missing)")
            Fail("registry key %s is missing", full.c_str());
        return;
    }
    RegCloseKey(key);
    std::string value = RegistryText(full, name);
    if (value != want)
        Fail("registry %s %s is %s, expected %s", full.c_str(), name.c_str(), value.c_str(),
             want.c_str());
}

// ---- Commands --------------------------------------------------------------------------

namespace {

// registry-delete KEY [NAME]: removes a key with everything under it, or one value.
bool RegistryDelete(Host& h, const Words& a) {
    HKEY root = nullptr;
    std::string path;
    if (!SplitRegistryPath(a[1], root, path))
        return false;
    if (a.size() == 2) {
        RegDeleteTreeA(root, path.c_str());
        RegDeleteKeyA(root, path.c_str());
        h.Log("registry key %s deleted", a[1].c_str());
        return true;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, a[2].c_str());
        RegCloseKey(key);
    }
    h.Log("registry value %s %s deleted", a[1].c_str(), a[2].c_str());
    return true;
}

bool SetRegistry(Host& h, const Words& a) {
    HKEY root = nullptr, key = nullptr;
    std::string path;
    if (!SplitRegistryPath(a[1], root, path))
        return false;
    long value = 0;
    if (a[3] == "dword" && !ParseLong(a[4], value))
        return false;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        h.Fail("cannot create registry key %s", a[1].c_str());
        return true;
    }
    DWORD dword = static_cast<DWORD>(value);
    if (a[3] == "dword")
        RegSetValueExA(key, a[2].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                       sizeof dword);
    else
        RegSetValueExA(key, a[2].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(a[4].c_str()),
                       static_cast<DWORD>(a[4].size() + 1));
    RegCloseKey(key);
    h.Log("registry %s %s set to %s", a[1].c_str(), a[2].c_str(), a[4].c_str());
    return true;
}

// Another process writes the value: wait for it (at most 30 s), then check it.
bool WaitRegistry(Host& h, const Words& a) {
    DWORD until = GetTickCount() + 30000;
    while (static_cast<LONG>(until - GetTickCount()) > 0 && RegistryText(a[1], a[2]) != a[3]) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        h.PumpUntilIdle();
    }
    h.CheckRegistry(a[1], a[2], a[3]);
    return true;
}

bool ExpectRegistry(Host& h, const Words& a) {
    if (a[2].rfind("HKLM\\", 0) != 0 && a[2].rfind("HKCU\\", 0) != 0)
        return false;
    h.CheckRegistry(a[2], a[3], a[4]);
    return true;
}

bool WriteFileCommand(Host& h, const Words& a) {
    std::string path = ExpandPath(a[1]);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, a[2].data(), static_cast<DWORD>(a[2].size()), &written, nullptr))
        h.Fail("cannot write %s", path.c_str());
    else
        h.Log("wrote %s", path.c_str());
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return true;
}

bool DeleteFileCommand(Host& h, const Words& a) {
    std::string path = ExpandPath(a[1]);
    DeleteFileA(path.c_str());
    h.Log("deleted %s", path.c_str());
    return true;
}

// The text of a named shared memory section, up to its first zero byte or its end.
bool ExpectSharedMemory(Host& h, const Words& a) {
    std::string text = "(missing)";
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, a[2].c_str());
    if (mapping) {
        MEMORY_BASIC_INFORMATION info = {};
        const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        if (view && VirtualQuery(view, &info, sizeof info)) {
            std::size_t size = info.RegionSize;
            std::size_t length = 0;
            while (length < size && view[length])
                ++length;
            text.assign(view, length);
        }
        if (view)
            UnmapViewOfFile(view);
        CloseHandle(mapping);
    }
    if (text != a[3])
        h.Fail("shared memory %s holds \"%s\", expected \"%s\"", a[2].c_str(), text.c_str(),
               a[3].c_str());
    return true;
}

// The program that stands in for the web browser and the mail program: it appends the address
// it is asked to open, one per line, to the file named by QV_URL_LOG. It is built beside
// the host.
constexpr char kUrlRecorder[] = "url_recorder.exe";
const char* const kRecordedSchemes[] = {"http", "https", "mailto"};
constexpr DWORD kShellOpenWaitMs = 10000;

bool RecordShellOpens(Host& h, const Words&) {
    char self[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string recorder(self, length);
    recorder = recorder.substr(0, recorder.find_last_of("\\/") + 1) + kUrlRecorder;
    if (GetFileAttributesA(recorder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        h.Fail("no %s beside the host", kUrlRecorder);
        return true;
    }
    char folder[MAX_PATH] = {}, log[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "qvo", 0, log)) {
        h.Fail("no temporary file for the opened addresses");
        return true;
    }
    // The recorder inherits the variable from the add-on's process, which is this one.
    SetEnvironmentVariableA("QV_URL_LOG", log);
    h.shellOpenLog_ = log;
    h.shellOpensClaimed_.clear();
    std::string command = "\"" + recorder + "\" \"%1\"";
    for (const char* scheme : kRecordedSchemes) {
        std::string key = std::string("Software\\Classes\\") + scheme + "\\shell\\open\\command";
        HKEY open = nullptr;
        bool set =
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &open, nullptr) == ERROR_SUCCESS &&
            RegSetValueExA(open, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
        if (open)
            RegCloseKey(open);
        if (!set)
            h.Fail("cannot register the recorder for %s", scheme);
    }
    h.Log("addresses opened through the shell are recorded");
    return true;
}

// The addresses recorded so far, one per line.
std::vector<std::string> ShellOpens(const Host& h) {
    std::vector<std::string> lines;
    HANDLE file =
        CreateFileA(h.shellOpenLog_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read);
    CloseHandle(file);
    // A line still being written has no newline yet: it is left for the next look.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Waits, dispatching messages, until `done` holds for the recorded addresses or the time is up.
template <typename Done> std::vector<std::string> WaitForShellOpens(Host& h, Done done) {
    DWORD until = GetTickCount() + kShellOpenWaitMs;
    std::vector<std::string> lines = ShellOpens(h);
    while (!done(lines) && static_cast<LONG>(until - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        h.PumpUntilIdle();
        lines = ShellOpens(h);
    }
    return lines;
}

bool ExpectShellOpened(Host& h, const Words& a) {
    if (h.shellOpenLog_.empty()) {
        h.Fail("expect shell-opened needs record-shell-opens first");
        return true;
    }
    const std::string& want = a[2];
    // Each expectation takes one recorded address that no earlier one took.
    auto unclaimed = [&](const std::vector<std::string>& lines) -> std::size_t {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == want &&
                std::find(h.shellOpensClaimed_.begin(), h.shellOpensClaimed_.end(), i) ==
                    h.shellOpensClaimed_.end())
                return i;
        return lines.size();
    };
    std::vector<std::string> lines = WaitForShellOpens(
        h, [&](const std::vector<std::string>& l) { return unclaimed(l) < l.size(); });
    std::size_t found = unclaimed(lines);
    if (found < lines.size())
        h.shellOpensClaimed_.push_back(found);
    else
        h.Fail("%s was not opened through the shell (%u addresses were)", want.c_str(),
               static_cast<unsigned>(lines.size()));
    return true;
}

bool ExpectShellOpenCount(Host& h, const Words& a) {
    if (h.shellOpenLog_.empty()) {
        h.Fail("expect shell-opens needs record-shell-opens first");
        return true;
    }
    long want = 0;
    ParseLong(a[2], want);
    auto enough = [&](const std::vector<std::string>& l) {
        return static_cast<long>(l.size()) >= want;
    };
    WaitForShellOpens(h, enough);
    // A further open would have started with the others: give it a moment to arrive.
    Sleep(500);
    std::vector<std::string> lines = ShellOpens(h);
    if (static_cast<long>(lines.size()) != want) {
        std::string all;
        for (const std::string& line : lines)
            all += " " + line;
        h.Fail("expected %ld addresses opened through the shell, %u were:%s", want,
               static_cast<unsigned>(lines.size()), all.c_str());
    }
    return true;
}

const CommandRow kRows[] = {
    {"set-registry", "KEY NAME dword|text VALUE", kAnytime, SetRegistry},
    {"registry-delete", "KEY [NAME]", kAnytime, RegistryDelete},
    {"wait-registry", "KEY NAME VALUE", kAnytime, WaitRegistry},
    {"write-file", "PATH TEXT", kAnytime, WriteFileCommand},
    {"delete-file", "PATH", kAnytime, DeleteFileCommand},
    {"expect registry", "KEY NAME VALUE", kAnytime, ExpectRegistry},
    {"expect shared-memory", "NAME TEXT", kAnytime, ExpectSharedMemory},
    {"record-shell-opens", "", kAnytime, RecordShellOpens},
    {"expect shell-opened", "TARGET", kAnytime, ExpectShellOpened},
    {"expect shell-opens", "N", kAnytime, ExpectShellOpenCount},
};

} // namespace

CommandTable RegistryCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

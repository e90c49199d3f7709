// Registry and files: the settings a scenario writes for the add-on and reads back from it,
// files it puts in place, and shared memory other processes leave behind.
#include "host.h"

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

const CommandRow kRows[] = {
    {"set-registry", "KEY NAME dword|text VALUE", kAnytime, SetRegistry},
    {"registry-delete", "KEY [NAME]", kAnytime, RegistryDelete},
    {"wait-registry", "KEY NAME VALUE", kAnytime, WaitRegistry},
    {"write-file", "PATH TEXT", kAnytime, WriteFileCommand},
    {"delete-file", "PATH", kAnytime, DeleteFileCommand},
    {"expect registry", "KEY NAME VALUE", kAnytime, ExpectRegistry},
    {"expect shared-memory", "NAME TEXT", kAnytime, ExpectSharedMemory},
};

} // namespace

CommandTable RegistryCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

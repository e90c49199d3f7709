// Scenario commands that prepare registry values before the add-on reads them:
// set-registry KEY NAME dword|text VALUE and delete-registry KEY NAME.
#include "host.h"

#include <cstdlib>

namespace qvhost {

namespace {

// Splits "HKCU\path" or "HKLM\path" into its root and path.
bool SplitRegistryPath(const std::string& full, HKEY* root, std::string* path) {
    // rfind(..., 0) == 0 is a prefix test, and both prefixes are five characters long, so
    // substr(5) drops the root and its backslash: "HKCU\Software\X" gives HKEY_CURRENT_USER and
    // "Software\X", while a bare "HKCU\" is refused because the path is empty.
    if (full.rfind("HKCU\\", 0) == 0)
        *root = HKEY_CURRENT_USER;
    else if (full.rfind("HKLM\\", 0) == 0)
        *root = HKEY_LOCAL_MACHINE;
    else
        return false;
    *path = full.substr(5);
    return !path->empty();
}

bool ParseDword(const std::string& text, DWORD* out) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal, so "0x10" gives 16; a leading '-' is
    // refused because strtoull would wrap it, "3x" fails because end stops at 'x', and anything
    // above 32 bits is refused.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || !end || *end != '\0' || value > 0xFFFFFFFFull)
        return false;
    *out = static_cast<DWORD>(value);
    return true;
}

} // namespace

bool Host::RegistryCommand(const Command& cmd) {
    const std::vector<std::string>& a = cmd.words;
    HKEY root = nullptr;
    std::string path;
    // False means the words are not a registry command of a valid shape; true means the command
    // was handled, even when the registry call itself failed and was reported through Fail.
    if (a.size() < 3 || !SplitRegistryPath(a[1], &root, &path))
        return false;
    const std::string& name = a[2];
    if (a[0] == "delete-registry" && a.size() == 3) {
        HKEY key = nullptr;
        // A key that cannot be opened or a value that is absent is not an error: the result of
        // RegDeleteValueA is ignored and the transcript still says deleted.
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name.c_str());
            RegCloseKey(key);
        }
        Log("registry %s %s deleted", a[1].c_str(), name.c_str());
        return true;
    }
    if (a[0] != "set-registry" || a.size() != 5 || (a[3] != "dword" && a[3] != "text"))
        return false;
    DWORD number = 0;
    // A dword that does not parse makes the line malformed before the registry is touched.
    if (a[3] == "dword" && !ParseDword(a[4], &number))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        Fail("cannot create registry key %s", a[1].c_str());
        return true;
    }
    // The REG_SZ size counts the terminating NUL, so the text "abc" writes 4 bytes.
    LONG r = a[3] == "dword" ? RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&number), sizeof number)
                             : RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(a[4].c_str()),
                                              static_cast<DWORD>(a[4].size() + 1));
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        Fail("cannot set registry %s %s", a[1].c_str(), name.c_str());
    else
        Log("registry %s %s set to %s", a[1].c_str(), name.c_str(), a[4].c_str());
    return true;
}

} // namespace qvhost

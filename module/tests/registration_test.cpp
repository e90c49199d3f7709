// DllRegisterServer and DllUnregisterServer: the registry entries, kept keys, the type
// library and the uninstall page.
#include "library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// These mirror the keys and GUIDs of the module's registration rows; a mismatch makes the checks
// below fail.
constexpr const char kBho[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser "
                              "Helper Objects";
constexpr const char kBhoEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                   "Browser Helper Objects\\{725F308F-82FA-4b97-80E6-763C41EA5AEE}";
constexpr const char kExtensions[] = "SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";
constexpr const char kMenuEntry[] =
    "SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\{0D555BC6-E331-48b3-A60E-AAC0DF79438A}";
constexpr const char kSettings[] = "SOFTWARE\\Velmondi\\Quorvane";
constexpr const char kLibId[] = "{90A52F08-64AC-4DC6-9D7D-4516670275D3}";

struct Class {
    const char* clsid;
    const char* progId;
    const char* viProgId;
    const char* name;
};
// Mirrors the class table row for row: CLSID text, versioned ProgID, version-independent ProgID
// and display name.
const Class kClasses[] = {
    {"{F9668ADA-FC6B-47F4-8381-DE861DBA5115}", "Zandrel.PubDocEventHandler.1",
     "Zandrel.PubDocEventHandler", "CDocEventHandler Object"},
    {"{725F308F-82FA-4b97-80E6-763C41EA5AEE}", "Zandrel.VavurErivudi.1", "Zandrel.VavurErivudi",
     "CPub Object"},
    {"{83EC9074-6CBA-43E8-B7E0-6A3809C4A958}", "Zandrel.PubDomExtender.1", "Zandrel.PubDomExtender",
     "CPubDomExtender Object"},
    {"{D360501E-DC73-4de6-A61C-21925AED7835}", "Zandrel.PubWindowEventHandler.1",
     "Zandrel.PubWindowEventHandler", "CWindowEventHandler Object"},
    {"{93F764AC-24D1-484F-92EA-3C84E31CDF72}", "Zandrel.VavurErivudi.ToolsMenu.1",
     "Zandrel.VavurErivudi.ToolsMenu", "CToolsMenu Object"},
};

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    // Any failure to open, including denied access, counts as the key not existing.
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// With name null it reads the key's default value. The "<missing>" marker covers both an absent
// value and one that is not a string.
std::string Text(HKEY root, const std::string& path, const char* name = nullptr) {
    char buf[1024] = {};
    // One byte is held back, so the zero-filled buffer always ends in a terminator.
    DWORD size = sizeof buf - 1;
    if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return "<missing>";
    return buf;
}

DWORD Number(HKEY root, const std::string& path, const char* name) {
    // 0xDEADBEEF survives only when the read fails, so tests compare against it to assert a value
    // is absent.
    DWORD v = 0xDEADBEEF, size = sizeof v;
    RegGetValueA(root, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size);
    return v;
}

void SetText(HKEY root, const std::string& path, const char* name, const std::string& text) {
    // The size counts the terminating zero; RegSetKeyValueA creates the key if it is missing.
    RegSetKeyValueA(root, path.c_str(), name, REG_SZ, text.c_str(),
                    static_cast<DWORD>(text.size() + 1));
}
void SetNumber(HKEY root, const std::string& path, const char* name, DWORD v) {
    RegSetKeyValueA(root, path.c_str(), name, REG_DWORD, &v, sizeof v);
}

class Registration : public testing::Test {
protected:
    // SetUp clears the user's settings tree so each test starts unregistered, and points the http
    // open command at a recorder. The environment variable, inherited by processes started from
    // here, names the log file that OpenedAddresses reads.
    void SetUp() override {
        module_ = LoadLibraryA(QV_DLL_PATH);
        ASSERT_NE(nullptr, module_);
        register_ = qv::test::Export<qv::test::RegisterFn>(module_, "DllRegisterServer");
        unregister_ = qv::test::Export<qv::test::RegisterFn>(module_, "DllUnregisterServer");
        ASSERT_NE(nullptr, register_);
        ASSERT_NE(nullptr, unregister_);
        // The full path is what InprocServer32 must hold, so it is resolved once for comparison.
        GetFullPathNameA(QV_DLL_PATH, MAX_PATH, path_, nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");

        // Addresses opened with "open" go to a recorder in place of a browser.
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        log_ = std::string(temp) + "qvurls" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(log_.c_str());
        SetEnvironmentVariableA("QV_URL_LOG", log_.c_str());
        // The previous handler is saved so TearDown can put it back.
        savedHandler_ = Text(HKEY_CLASSES_ROOT, kHttpOpen);
        SetText(HKEY_CLASSES_ROOT, kHttpOpen, nullptr,
                std::string("\"") + QV_RECORDER_PATH + "\" \"%1\"");
    }
    void TearDown() override {
        if (savedHandler_ != "<missing>")
            SetText(HKEY_CLASSES_ROOT, kHttpOpen, nullptr, savedHandler_);
        DeleteFileA(log_.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmondi");
        if (module_)
            FreeLibrary(module_);
    }
    // The addresses opened since the last call, waiting a little for the recorder to start.
    std::string OpenedAddresses() {
        // Polls 200 times at 50 ms, about ten seconds, and returns an empty string if nothing
        // arrives.
        for (int i = 0; i < 200; ++i) {
            std::string text;
            {
                std::ifstream in(log_, std::ios::binary);
                std::stringstream s;
                s << in.rdbuf();
                text = s.str();
            }
            if (!text.empty()) {
                DeleteFileA(log_.c_str());
                return text;
            }
            Sleep(50);
        }
        return "";
    }

    static constexpr const char* kHttpOpen = "http\\shell\\open\\command";
    HMODULE module_ = nullptr;
    qv::test::RegisterFn register_ = nullptr;
    qv::test::RegisterFn unregister_ = nullptr;
    char path_[MAX_PATH] = {};
    std::string log_;
    std::string savedHandler_;
};

TEST_F(Registration, RegisteringTwiceWritesOneSetOfEntriesAndSwitchesTheProductOn) {
    ASSERT_EQ(S_OK, register_());
    // Between the two registrations the Enable switch is set to 0 and a stray value is added to
    // the helper-object key. The second run must restore Enable to 1 and remove the stray value.
    SetNumber(HKEY_CURRENT_USER, kSettings, "Enable", 0);
    SetText(HKEY_LOCAL_MACHINE, kBhoEntry, "Stale", "x");
    ASSERT_EQ(S_OK, register_());

    for (const Class& c : kClasses) {
        SCOPED_TRACE(c.progId);
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(c.name, Text(HKEY_CLASSES_ROOT, key));
        // The server names no AppID, so each class's AppID value exists but is empty.
        EXPECT_EQ("", Text(HKEY_CLASSES_ROOT, key, "AppID"));
        EXPECT_EQ(c.progId, Text(HKEY_CLASSES_ROOT, key + "\\ProgID"));
        EXPECT_EQ(c.viProgId, Text(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
        EXPECT_EQ(path_, Text(HKEY_CLASSES_ROOT, key + "\\InprocServer32"));
        // Each class is registered with the apartment threading model under its InprocServer32
        // key.
        EXPECT_EQ("apartment", Text(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"));
        EXPECT_EQ(kLibId, Text(HKEY_CLASSES_ROOT, key + "\\TypeLib"));
        EXPECT_EQ(c.name, Text(HKEY_CLASSES_ROOT, c.progId));
        EXPECT_EQ(c.clsid, Text(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID"));
        EXPECT_EQ(c.name, Text(HKEY_CLASSES_ROOT, c.viProgId));
        EXPECT_EQ(c.clsid, Text(HKEY_CLASSES_ROOT, std::string(c.viProgId) + "\\CLSID"));
        // The version-independent ProgID's CurVer points at the versioned ProgID.
        EXPECT_EQ(c.progId, Text(HKEY_CLASSES_ROOT, std::string(c.viProgId) + "\\CurVer"));
    }
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + kLibId + "\\1.0"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\{6C51F7E9-8542-4F25-A30F-2060157752E1}"));
    EXPECT_EQ("Quorvane", Text(HKEY_CLASSES_ROOT, std::string("AppID\\") + kLibId));
    EXPECT_EQ("", Text(HKEY_CLASSES_ROOT, "AppID\\Quorvane.DLL", "AppID"));
    EXPECT_EQ("Quorvane", Text(HKEY_LOCAL_MACHINE, kBhoEntry));
    EXPECT_EQ("<missing>", Text(HKEY_LOCAL_MACHINE, kBhoEntry, "Stale")) << "rewritten whole";
    EXPECT_EQ("Quorvane Menu", Text(HKEY_LOCAL_MACHINE, kMenuEntry));
    EXPECT_EQ("Tools", Text(HKEY_LOCAL_MACHINE, kMenuEntry, "MenuCustomize"));
    EXPECT_EQ("{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}",
              Text(HKEY_LOCAL_MACHINE, kMenuEntry, "CLSID"));
    EXPECT_EQ("Quorvane", Text(HKEY_LOCAL_MACHINE, kMenuEntry, "MenuText"));
    EXPECT_EQ("Show the Quorvane menu", Text(HKEY_LOCAL_MACHINE, kMenuEntry, "MenuStatusBar"));
    EXPECT_EQ("{93F764AC-24D1-484F-92EA-3C84E31CDF72}",
              Text(HKEY_LOCAL_MACHINE, kMenuEntry, "ClsidExtension"));
    EXPECT_EQ(1u, Number(HKEY_CURRENT_USER, kSettings, "Enable"));

    // Unregistering at the end leaves the machine as the test found it, and proves the page opens
    // after a double registration.
    ASSERT_EQ(S_OK, unregister_());
    EXPECT_NE("", OpenedAddresses());
}

TEST_F(Registration, UnregisteringRemovesTheEntriesKeepsSharedKeysAndOpensTheUninstallPage) {
    ASSERT_EQ(S_OK, register_());
    // Values the user owns are planted before unregistering, so the checks below can see they
    // survive.
    SetNumber(HKEY_CURRENT_USER, kSettings, "BlockedTotal", 7);
    SetNumber(HKEY_CURRENT_USER, std::string(kSettings) + "\\example.com", "Algorithm", 3);
    ASSERT_EQ(S_OK, unregister_());

    for (const Class& c : kClasses) {
        SCOPED_TRACE(c.progId);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c.clsid));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, c.progId));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, c.viProgId));
    }
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + kLibId));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("AppID\\") + kLibId));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\Quorvane.DLL"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBhoEntry));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMenuEntry));
    // Shared parent keys stay, because only the entries beneath them belong to the module.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBho));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kExtensions));
    // The user's own values stay: the per-site choices and the total the page reports.
    EXPECT_EQ(7u, Number(HKEY_CURRENT_USER, kSettings, "BlockedTotal"));
    // The Enable value is gone, while BlockedTotal and the per-site subkey remain.
    EXPECT_EQ(0xDEADBEEFu, Number(HKEY_CURRENT_USER, kSettings, "Enable"));
    EXPECT_EQ(3u, Number(HKEY_CURRENT_USER, std::string(kSettings) + "\\example.com", "Algorithm"));
    // The recorder's log ends each address with a newline; the count of 7 planted above appears in
    // the query.
    EXPECT_EQ("http://www.velmondi.com/Uninstalled.asp?blocked=7&version=pro\n", OpenedAddresses());
}

TEST_F(Registration, UnregisteringWithNothingCountedReportsZeroAndStoresIt) {
    ASSERT_EQ(S_OK, register_());
    ASSERT_EQ(S_OK, unregister_());
    EXPECT_EQ("http://www.velmondi.com/Uninstalled.asp?blocked=0&version=pro\n", OpenedAddresses());
    // The total that was never counted is reported as 0, and 0 is then found stored under the
    // settings key.
    EXPECT_EQ(0u, Number(HKEY_CURRENT_USER, kSettings, "BlockedTotal"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\Velmondi"));
    // A second run finds nothing left to remove, still returns S_OK and opens the page again.
    EXPECT_EQ(S_OK, unregister_()) << "removing what is already gone is no failure";
    EXPECT_EQ("http://www.velmondi.com/Uninstalled.asp?blocked=0&version=pro\n", OpenedAddresses());
}

} // namespace

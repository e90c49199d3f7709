/*
 * Checks that the built module at QV_DLL_PATH carries its resources: strings, an embedded type
 * library and a version block. SetUp maps the module as a data file, so none of its code runs, and
 * each test gets its own handle, which TearDown frees only when loading succeeded. String reads
 * the module's string table, and the tests compare what they find with expected texts, counts and
 * identifiers.
 */
#include "character_table.h"
#include "quorvane_h.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Quorvane.dll, loaded for its resources only: no code of it runs.
class DllResources : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryExA(QV_DLL_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module_) << QV_DLL_PATH;
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
    }
    // LoadStringA returns the number of characters copied without the terminator, or zero when the
    // id has no string. A missing id therefore gives an empty string, and a longer string is cut
    // to fit the buffer.
    std::string String(UINT id) {
        char buf[5248];
        int n = LoadStringA(module_, id, buf, sizeof buf);
        return std::string(buf, n > 0 ? n : 0);
    }
    HMODULE module_ = nullptr;
};

TEST_F(DllResources, CarriesTheCharacterTableAndCaption) {
    EXPECT_EQ(QV_CHARACTER_TABLE, String(115));
    // Pins the length on its own, so the test also fails if only the header's constant changes.
    EXPECT_EQ(1968u, String(115).size());
    EXPECT_EQ("Quorvane", String(100));
}

TEST_F(DllResources, CarriesEveryMessageOfTheSettingsAndTheModule) {
    const struct {
        UINT id;
        const char* text;
    } messages[] = {
        {102, "Error creating mutex."},
        {512, "Error copying white list file.  Tolbrane.qtx must be in the same directory as "
              "Quorvane.dll."},
        {513, "Error getting module filename."},
        {516, "Error saving settings."},
        {517, "Popup Blocker timed out while saving your settings.  Please try again."},
        {521, "Error loading settings."},
        {522, "Invalid module filename."},
        {523, "Error creating registry key."},
    };
    // Streaming the id names the failing message when a text differs.
    for (const auto& m : messages)
        EXPECT_EQ(m.text, String(m.id)) << m.id;
}

TEST_F(DllResources, EmbedsItsTypeLibrary) {
    ITypeLib* library = nullptr;
    wchar_t path[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, QV_DLL_PATH, -1, path, MAX_PATH);
    // REGKIND_NONE loads the library without registering it, so the test leaves the registry as it
    // found it.
    ASSERT_EQ(S_OK, LoadTypeLibEx(path, REGKIND_NONE, &library));
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attr));
    EXPECT_EQ(1, attr->wMajorVerNum);
    EXPECT_EQ(0, attr->wMinorVerNum);
    EXPECT_EQ(1033u, attr->lcid);
    library->ReleaseTLibAttr(attr);
    BSTR name = nullptr, help = nullptr;
    // Index -1 asks for the library's own name and help string rather than a member's.
    ASSERT_EQ(S_OK, library->GetDocumentation(-1, &name, &help, nullptr, nullptr));
    EXPECT_STREQ(L"VavurErivudi", name);
    EXPECT_STREQ(L"VavurErivudi 1.0 Type Library", help);
    SysFreeString(name);
    SysFreeString(help);
    const struct {
        const GUID* clsid;
        const wchar_t* help;
    } classes[] = {
        {&CLSID_DocEventHandler, L"Zandrel DocEventHandler Class"},
        {&CLSID_Pub, L"VavurErivudi Class"},
        {&CLSID_PubDomExtender, L"Zandrel PubDomExtender Class"},
        {&CLSID_WindowEventHandler, L"Zandrel WindowEventHandler Class"},
        {&CLSID_ToolsMenu, L"ToolsMenu Class"},
    };
    for (const auto& c : classes) {
        ITypeInfo* info = nullptr;
        ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*c.clsid, &info));
        // MEMBERID_NIL gives the class's own help string. `help` was freed above and is reused
        // here, then freed again on each pass.
        ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr));
        EXPECT_STREQ(c.help, help);
        SysFreeString(help);
        info->Release();
    }
    library->Release();
}

TEST_F(DllResources, HasAFileVersion) {
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(QV_DLL_PATH, &handle);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(QV_DLL_PATH, 0, size, &data[0]));
    char* version = nullptr;
    UINT length = 0;
    // 040904B0 is the US English, Unicode block, the same one ModuleVersionText reads, so this is
    // the text the About page shows.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&version), &length));
    EXPECT_STREQ("1.0.0.0", version);
}

} // namespace

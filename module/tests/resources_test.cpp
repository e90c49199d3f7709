#include "character_table.h"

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
    std::string String(UINT id) {
        char buf[5248];
        int n = LoadStringA(module_, id, buf, sizeof buf);
        return std::string(buf, n > 0 ? n : 0);
    }
    HMODULE module_ = nullptr;
};

TEST_F(DllResources, CarriesTheCharacterTableAndCaption) {
    EXPECT_EQ(QV_CHARACTER_TABLE, String(115));
    EXPECT_EQ(1968u, String(115).size());
    EXPECT_EQ("Quorvane", String(100));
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
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&version), &length));
    EXPECT_STREQ("1.0.0.0", version);
}

} // namespace

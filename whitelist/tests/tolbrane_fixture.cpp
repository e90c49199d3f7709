#include "tolbrane_fixture.h"

#include <cstdio>

namespace qv::test {

void ListFileTest::SetUp() {
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    char name[MAX_PATH * 2];
    std::snprintf(name, sizeof name, "%sqvwl-%s-%lu", temp, info->name(), GetCurrentProcessId());
    dir_ = name;
    CreateDirectoryA(dir_.c_str(), nullptr);
    path_ = dir_ + "\\Tolbrane.qtx";
    wpath_ = Widen(path_);
    WriteFile("#qmr\r\r\n");
}

void ListFileTest::TearDown() {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir_ + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string file = dir_ + "\\" + found.cFileName;
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(dir_.c_str());
}

void ListFileTest::WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

std::string ListFileTest::ReadBytes(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

HRESULT ListFileTest::Bind(ComPtr<IWhiteList>& list) const {
    list.Reset();
    return CoGetObject(wpath_.c_str(), nullptr, IID_IWhiteList,
                       reinterpret_cast<void**>(list.GetAddressOf()));
}

bool ListFileTest::IsRunning() const {
    ComPtr<IRunningObjectTable> rot;
    ComPtr<IMoniker> moniker;
    if (FAILED(GetRunningObjectTable(0, &rot)) ||
        FAILED(CreateFileMoniker(wpath_.c_str(), &moniker)))
        return false;
    return rot->IsRunning(moniker.Get()) == S_OK;
}

bool Found(IWhiteList* list, const wchar_t* text) {
    Bstr arg(text);
    VARIANT_BOOL found = 1;
    HRESULT hr = list->Find(arg.get(), &found);
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(found == VARIANT_TRUE || found == VARIANT_FALSE);
    return found == VARIANT_TRUE;
}

} // namespace qv::test

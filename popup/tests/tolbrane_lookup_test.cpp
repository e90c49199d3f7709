// The white list lookup against the real Tolbrane.dll, registered in the test prefix.
#include "whitelistclient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qv {
namespace {

class TolbraneLookup : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        char folder[MAX_PATH * 2];
        std::snprintf(folder, sizeof folder, "%sqv-popup-%lu", temp, GetCurrentProcessId());
        folder_ = folder;
        CreateDirectoryA(folder_.c_str(), nullptr);
        path_ = folder_ + "\\Tolbrane.qtx";
        Write("#qmr\r\r\nlisted.example\r\n");
        wpath_.assign(path_.begin(), path_.end());
        mutex_ = CreateMutexA(nullptr, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(mutex_);
        DeleteFileA(path_.c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    void Write(const std::string& bytes) {
        HANDLE file =
            CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string folder_, path_;
    std::wstring wpath_;
    HANDLE mutex_ = nullptr;
};

TEST_F(TolbraneLookup, ListedPagesAreFoundThroughTheServer) {
    EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example/popup.html"));
    EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "HTTP://LISTED.EXAMPLE/"));
    EXPECT_FALSE(WhiteListFinds(mutex_, wpath_.c_str(), "http://other.example/"));
    EXPECT_FALSE(
        WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example%2F@other.example/ads"));
    EXPECT_FALSE(WhiteListFinds(mutex_, wpath_.c_str(), ""));
}

} // namespace
} // namespace qv

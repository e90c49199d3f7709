// The white list lookup against the real Tolbrane.dll, registered in the test prefix.
#include "whitelistclient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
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

// Starts the peer program with `arguments`; with `ready`, returns once it signals that event
// (or ends), else waits for it to end. Pumps messages meanwhile: the peer's calls may reach
// a list that lives here.
HANDLE StartPeer(const std::wstring& arguments) {
    std::wstring command = L"\"" QV_WHITELIST_PEER L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD WaitForPeer(HANDLE process) {
    DWORD index = 0;
    DWORD code = 1000;
    if (SUCCEEDED(CoWaitForMultipleHandles(0, 60000, 1, &process, &index)))
        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// What the options sheet stores in one process is what every other process decides on next.
TEST_F(TolbraneLookup, AnotherProcessStoringTheListIsSeenAtTheNextDecision) {
    WhiteListHold window;
    EXPECT_FALSE(WhiteListFinds(mutex_, wpath_.c_str(), "http://stored.example/"));
    HANDLE peer = StartPeer(L"store \"" + wpath_ + L"\" stored.example");
    ASSERT_NE(nullptr, peer);
    EXPECT_EQ(0u, WaitForPeer(peer));
    EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://stored.example/"));
    EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example/"));
}

// The live list is in a process that is then killed: the next decision binds again and
// still finds what that process had stored.
TEST_F(TolbraneLookup, ADecisionAfterTheListsProcessWasKilledStillFinds) {
    wchar_t eventName[64];
    swprintf(eventName, 64, L"QvWhiteListPeerReady%lu", GetCurrentProcessId());
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, eventName);
    HANDLE peer = StartPeer(L"serve \"" + wpath_ + L"\" served.example " + eventName);
    ASSERT_NE(nullptr, peer);
    HANDLE both[] = {ready, peer};
    DWORD index = 9;
    ASSERT_EQ(S_OK, CoWaitForMultipleHandles(0, 60000, 2, both, &index));
    ASSERT_EQ(0u, index) << "the peer ended early";
    {
        WhiteListHold window;
        EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://served.example/"));
        TerminateProcess(peer, 9);
        WaitForSingleObject(peer, 10000);
        EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://served.example/"));
        EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example/"));
    }
    CloseHandle(peer);
    CloseHandle(ready);
}

// While a window is open the live list answers, so a hand edit of the file waits until every
// window has closed.
TEST_F(TolbraneLookup, AHandEditIsSeenOnceEveryWindowHasClosed) {
    {
        WhiteListHold first, second;
        EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example/"));
        Write("#qmr\r\r\nedited.example\r\n");
        EXPECT_FALSE(WhiteListFinds(mutex_, wpath_.c_str(), "http://edited.example/"));
        EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example/"));
    }
    EXPECT_TRUE(WhiteListFinds(mutex_, wpath_.c_str(), "http://edited.example/"));
    EXPECT_FALSE(WhiteListFinds(mutex_, wpath_.c_str(), "http://listed.example/"));
}

} // namespace
} // namespace qv

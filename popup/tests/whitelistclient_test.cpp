/*
 * Tests WhiteListFinds against FakeWhiteList, registered in the running object table under a file
 * moniker for an empty temp file. Binding by that path then reaches the fake inside this process.
 * Each test sets the fake's answer or failure and checks what it was asked and how often it was
 * called. Tests also check what became of the data mutex in each case: a wrong code page, plain
 * answers, a failing Find, unbindable paths, and a mutex held elsewhere or abandoned.
 */
#include "whitelistclient.h"

#include "fakewhitelist.h"
#include "otherlocale.h"
#include "textconv.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <wrl/client.h>

#include <string>
#include <thread>

namespace qv {
namespace {

using Microsoft::WRL::ComPtr;
using test::FakeWhiteList;

// CREATE_ALWAYS makes or truncates an empty file in the temp folder and returns its full path.
std::wstring TempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    return path;
}

class WhiteListClient : public testing::Test {
protected:
    void SetUp() override {
        mutex_ = CreateMutexA(nullptr, FALSE, nullptr);
        path_ = TempFile(L"qv-popup-fake.qvtestlist");
        ComPtr<IMoniker> moniker;
        ASSERT_EQ(S_OK, CreateFileMoniker(path_.c_str(), &moniker));
        ASSERT_EQ(S_OK, GetRunningObjectTable(0, &rot_));
        // The cookie is kept so TearDown can revoke the registration; otherwise the table would
        // keep a reference to list_ after the fixture is gone.
        ASSERT_EQ(S_OK, rot_->Register(0, &list_, moniker.Get(), &cookie_));
    }
    void TearDown() override {
        // Revokes only after a successful Register, then lets go of the table before the members
        // are destroyed.
        if (rot_ && cookie_)
            rot_->Revoke(cookie_);
        rot_.Reset();
        DeleteFileW(path_.c_str());
        CloseHandle(mutex_);
    }
    bool Finds(const char* url) { return WhiteListFinds(mutex_, path_.c_str(), url); }

    // Unnamed, so the mutex is private to this process and test.
    HANDLE mutex_ = nullptr;
    std::wstring path_;
    FakeWhiteList list_;
    ComPtr<IRunningObjectTable> rot_;
    DWORD cookie_ = 0;
};

// The address goes out in the process's one conversion code page, not in whatever page the
// thread's locale names at the moment.
TEST_F(WhiteListClient, AddressIsConvertedWithTheProcessCodePage) {
    const UINT page = ConversionCodePage();
    // Switches the thread locale to one whose code page differs from the process's, so a lookup
    // that followed the thread locale would convert 0xE9 differently.
    test::OtherThreadLocale other(page);
    ASSERT_TRUE(other.differs());
    const char* url = "http://caf\xe9.example/";
    wchar_t expected[32] = {};
    // Length -1 converts through the terminator, matching the whole string the fake records.
    ASSERT_GT(MultiByteToWideChar(page, 0, url, -1, expected, 32), 0);
    Finds(url);
    EXPECT_EQ(expected, list_.askedFor);
}

TEST_F(WhiteListClient, AsksTheBoundListWithTheWholeAddress) {
    list_.answer = VARIANT_TRUE;
    EXPECT_TRUE(Finds("http://listed.example/page?x=1"));
    EXPECT_EQ(L"http://listed.example/page?x=1", list_.askedFor);
    list_.answer = VARIANT_FALSE;
    EXPECT_FALSE(Finds("http://other.example/"));
    // Only VARIANT_FALSE means not listed; a plain 1 counts as found.
    list_.answer = 1; // any non-zero answer lists the page
    EXPECT_TRUE(Finds("http://listed.example/"));
    // The mutex is free again and no reference is kept.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex_, 0));
    ReleaseMutex(mutex_);
}

TEST_F(WhiteListClient, FailingFindMeansNotAllowed) {
    list_.answer = VARIANT_TRUE;
    list_.findResult = E_FAIL;
    EXPECT_FALSE(Finds("http://listed.example/"));
    // Find runs once: with no hold, the list is not kept, so a failure is never retried.
    EXPECT_EQ(1, list_.finds);
}

TEST_F(WhiteListClient, ListThatCannotBeBoundMeansNotAllowed) {
    // No server for the file type, and a file that does not exist.
    std::wstring unknown = TempFile(L"qv-popup-unknown.qvnoserver");
    EXPECT_FALSE(WhiteListFinds(mutex_, unknown.c_str(), "http://a.example/"));
    DeleteFileW(unknown.c_str());
    EXPECT_FALSE(
        WhiteListFinds(mutex_, L"C:\\no\\such\\folder\\Tolbrane.qtx", "http://a.example/"));
    EXPECT_FALSE(WhiteListFinds(mutex_, nullptr, "http://a.example/"));
}

TEST_F(WhiteListClient, MutexHeldElsewhereOrAbandonedMeansNotAllowedAndNotOwned) {
    list_.answer = VARIANT_TRUE;
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        WaitForSingleObject(mutex_, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        // Ends owning the mutex: abandoned.
    });
    WaitForSingleObject(taken, INFINITE);
    // Finds waits kWhiteListWaitMs (1000 ms) for the mutex, then gives up without calling Find.
    EXPECT_FALSE(Finds("http://listed.example/")) << "held by another thread past 1000 ms";
    SetEvent(release);
    // The holder thread exits still owning the mutex, so the next wait returns WAIT_ABANDONED,
    // which also makes the caller its owner.
    holder.join();
    EXPECT_FALSE(Finds("http://listed.example/")) << "abandoned";
    // Neither refused lookup reached the fake.
    EXPECT_EQ(0, list_.finds);
    // Not left owned by this thread: another thread takes it at once.
    DWORD other = WAIT_FAILED;
    // Checked from a new thread, because this thread's own ownership would satisfy a wait here
    // too.
    std::thread([&] {
        other = WaitForSingleObject(mutex_, 0);
        if (other == WAIT_OBJECT_0)
            ReleaseMutex(mutex_);
    }).join();
    EXPECT_EQ(WAIT_OBJECT_0, other);
    // Once the mutex is free and not owned, lookups answer from the list again.
    EXPECT_TRUE(Finds("http://listed.example/"));
    CloseHandle(release);
    CloseHandle(taken);
}

} // namespace
} // namespace qv

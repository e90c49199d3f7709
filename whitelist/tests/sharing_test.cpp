// One live white list per file, shared by every process that binds it, and a fresh one that
// reads the file again once the last client has let go.
#include "tolbrane_fixture.h"

namespace qv::test {
namespace {

class WhiteListSharing : public ListFileTest {
protected:
    // Runs the peer program, which binds the list file, answers whether `mustFind` is
    // covered and adds `toAdd`; pumps messages meanwhile so calls reach objects here.
    DWORD RunPeer(const std::wstring& mustFind, const std::wstring& toAdd) {
        std::wstring command =
            L"\"" QV_PEER_PATH L"\" \"" + wpath_ + L"\" " + mustFind + L" " + toAdd;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return 1000;
        CloseHandle(process.hThread);
        DWORD index = 0;
        HRESULT hr = CoWaitForMultipleHandles(0, 60000, 1, &process.hProcess, &index);
        DWORD code = 1001;
        if (SUCCEEDED(hr))
            GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        return code;
    }
};

TEST_F(WhiteListSharing, BindsOfTheSamePathReachOneInstanceWhileItLives) {
    ComPtr<IWhiteList> first, second;
    ASSERT_EQ(S_OK, Bind(first));
    EXPECT_TRUE(IsRunning());
    ASSERT_EQ(S_OK, first->Add(Bstr(L"shared.com").get()));
    // The file no longer has the entry: only the live instance can answer for it.
    WriteFile("#qmr\r\r\n");
    ASSERT_EQ(S_OK, Bind(second));
    EXPECT_TRUE(Found(second.Get(), L"shared.com"));
    EXPECT_EQ(S_OK, second->Add(Bstr(L"second.com").get()));
    EXPECT_TRUE(Found(first.Get(), L"second.com"));

    first.Reset();
    EXPECT_TRUE(IsRunning());
    second.Reset();
    EXPECT_FALSE(IsRunning());
    // Nothing of the library stays alive behind the running object table's back.
    HMODULE module = GetModuleHandleW(L"Tolbrane.dll");
    ASSERT_NE(nullptr, module);
    auto canUnloadNow = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnloadNow);
    EXPECT_EQ(S_OK, canUnloadNow());
}

TEST_F(WhiteListSharing, AFreshInstanceReadsTheFileAgainAfterTheLastRelease) {
    ComPtr<IWhiteList> list;
    ASSERT_EQ(S_OK, Bind(list));
    ASSERT_EQ(S_OK, list->Add(Bstr(L"old.com").get()));
    list.Reset();
    EXPECT_FALSE(IsRunning());

    WriteFile("#qmr\r\r\nedited.com\r\n");
    ASSERT_EQ(S_OK, Bind(list));
    EXPECT_TRUE(IsRunning());
    EXPECT_TRUE(Found(list.Get(), L"edited.com"));
    EXPECT_FALSE(Found(list.Get(), L"old.com"));
}

TEST_F(WhiteListSharing, AnotherProcessReachesTheLiveInstance) {
    ComPtr<IWhiteList> list;
    ASSERT_EQ(S_OK, Bind(list));
    ASSERT_EQ(S_OK, list->Add(Bstr(L"here.com").get()));
    WriteFile("#qmr\r\r\n"); // a fresh instance in the peer would not know "here.com"

    EXPECT_EQ(0u, RunPeer(L"http://here.com/page", L"there.com"));
    // The peer's Add went to this instance, which wrote the file.
    EXPECT_TRUE(Found(list.Get(), L"there.com"));
    EXPECT_EQ("#qmr\r\r\nhere.com\r\nthere.com\r\n", ReadFile());

    // With the peer gone and this reference released the list is dropped; a new bind reads
    // the file.
    list.Reset();
    EXPECT_FALSE(IsRunning());
    WriteFile("#qmr\r\r\nnew.com\r\n");
    ASSERT_EQ(S_OK, Bind(list));
    EXPECT_FALSE(Found(list.Get(), L"here.com"));
    EXPECT_TRUE(Found(list.Get(), L"new.com"));
}

TEST_F(WhiteListSharing, AnotherProcessCreatesItsOwnInstanceWhenNoneLives) {
    WriteFile("#qmr\r\r\nfile.com\r\n");
    EXPECT_EQ(0u, RunPeer(L"file.com", L"peer.com"));
    EXPECT_FALSE(IsRunning());
    EXPECT_EQ("#qmr\r\r\nfile.com\r\npeer.com\r\n", ReadFile());
}

TEST_F(WhiteListSharing, BindOfAMissingFileFails) {
    std::wstring missing = Widen(dir_ + "\\absent.qtx");
    ComPtr<IWhiteList> list;
    EXPECT_TRUE(FAILED(CoGetObject(missing.c_str(), nullptr, IID_IWhiteList,
                                   reinterpret_cast<void**>(list.GetAddressOf()))));
}

} // namespace
} // namespace qv::test

// A white list object for the popup tests, living in the test process.
#pragma once

#include "whiteliststub.h"

#include <objbase.h>
#include <wrl/client.h>

#include <string>

namespace qv::test {

// A white list object living in this process, registered in the running object table under
// a list file's moniker, as the server registers its instance: binding the file reaches it.
class FakeWhiteList : public WhiteListStub {
public:
    HRESULT findResult = S_OK;
    VARIANT_BOOL answer = VARIANT_FALSE;
    std::wstring askedFor;
    int finds = 0;

    IFACEMETHODIMP Find(BSTR domain, VARIANT_BOOL* found) override {
        ++finds;
        askedFor = domain ? domain : L"";
        if (FAILED(findResult))
            return findResult;
        *found = answer;
        return S_OK;
    }
};

// A fake list registered in the running object table for a file of its own in the temporary
// folder, as long as the object lives.
class RunningFakeList {
public:
    explicit RunningFakeList(const wchar_t* name) {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        path = std::wstring(folder) + name;
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        Microsoft::WRL::ComPtr<IMoniker> moniker;
        if (SUCCEEDED(CreateFileMoniker(path.c_str(), &moniker)) &&
            SUCCEEDED(GetRunningObjectTable(0, &rot_)))
            rot_->Register(0, &list, moniker.Get(), &cookie_);
    }
    RunningFakeList(const RunningFakeList&) = delete;
    RunningFakeList& operator=(const RunningFakeList&) = delete;
    ~RunningFakeList() {
        if (rot_ && cookie_)
            rot_->Revoke(cookie_);
        DeleteFileW(path.c_str());
    }
    bool registered() const { return cookie_ != 0; }

    FakeWhiteList list;
    std::wstring path;

private:
    Microsoft::WRL::ComPtr<IRunningObjectTable> rot_;
    DWORD cookie_ = 0;
};

} // namespace qv::test

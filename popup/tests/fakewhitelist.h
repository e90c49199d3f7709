// A white list object for the popup tests, living in the test process.
#pragma once

#include "whitelistclient.h"

#include <objbase.h>
#include <wrl/client.h>

#include <string>

namespace qv::test {

// A white list object living in this process, registered in the running object table under
// a list file's moniker, as the server registers its instance: binding the file reaches it.
class FakeWhiteList : public IWhiteListClient {
public:
    HRESULT findResult = S_OK;
    VARIANT_BOOL answer = VARIANT_FALSE;
    std::wstring askedFor;
    int finds = 0;

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kIidWhiteList) {
            *out = static_cast<IWhiteListClient*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs_; }
    IFACEMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                          UINT*) override {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP Add(BSTR) override { return E_NOTIMPL; }
    IFACEMETHODIMP Delete(BSTR) override { return E_NOTIMPL; }
    IFACEMETHODIMP Find(BSTR domain, VARIANT_BOOL* found) override {
        ++finds;
        askedFor = domain ? domain : L"";
        if (FAILED(findResult))
            return findResult;
        *found = answer;
        return S_OK;
    }
    IFACEMETHODIMP GetWhiteList(VARIANT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP PutWhiteList(VARIANT) override { return E_NOTIMPL; }
    IFACEMETHODIMP DeleteAll() override { return E_NOTIMPL; }
    IFACEMETHODIMP GetFirst(BSTR*) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetNext(BSTR*) override { return E_NOTIMPL; }

    ULONG refs() const { return refs_; }

private:
    ULONG refs_ = 1; // the test's own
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

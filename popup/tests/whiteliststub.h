// The white list object's interface with nothing behind it, for tests: each fake list of a
// test derives from it and plays only the calls it needs.
#pragma once

#include "whitelistclient.h"

#include <objbase.h>

namespace qv::test {

// IUnknown with a plain count (objects live on the test's stack); IDispatch and every list
// method answer E_NOTIMPL.
class WhiteListStub : public IWhiteListClient {
public:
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
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs; }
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
    IFACEMETHODIMP Find(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetWhiteList(VARIANT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP PutWhiteList(VARIANT) override { return E_NOTIMPL; }
    IFACEMETHODIMP DeleteAll() override { return E_NOTIMPL; }
    IFACEMETHODIMP GetFirst(BSTR*) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetNext(BSTR*) override { return E_NOTIMPL; }

    ULONG refs = 1; // the test's own
};

} // namespace qv::test

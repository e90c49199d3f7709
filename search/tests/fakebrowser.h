// A browser that records Navigate calls; every other method fails the running test.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {

class FakeBrowser final : public IWebBrowser2 {
public:
    // One record per Navigate call, kept in the order the calls arrived.
    struct Navigation {
        std::wstring url;
        // True only when all four VARIANT pointers are non-null and have vt VT_EMPTY. A null
        // pointer for any of them makes this false.
        bool emptyOptions; // flags, target frame, post data and headers all VT_EMPTY
    };

    // Appended to by Navigate, so a test can check both how many navigations happened and their
    // order.
    std::vector<Navigation> navigations;
    // Returned from every Navigate call, so a test can make navigation fail; the call is recorded
    // either way.
    HRESULT navigateResult = S_OK;
    // Starts at 1 for the test's own reference. Release never deletes the object, so the test
    // controls its lifetime and can compare refs afterwards to check that AddRef and Release calls
    // balance, for example back to 1 after a QueryInterface and its Release.
    LONG refs = 1;

    // Sets *out to null before checking the IID, so a caller that gets E_NOINTERFACE holds null
    // rather than a stale pointer.
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // All five interfaces are answered with the same pointer, since IWebBrowser2 derives in
        // turn from IWebBrowserApp, IWebBrowser, IDispatch and IUnknown.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser ||
            riid == IID_IWebBrowserApp || riid == IID_IWebBrowser2) {
            *out = static_cast<IWebBrowser2*>(this);
            // A successful query hands out a new reference, so refs rises by one per success.
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Plain ++ and -- rather than interlocked operations, and the count returned is the new value.
    IFACEMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    IFACEMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }

    // Copies the BSTR by its stored length, so embedded NULs are kept and a null BSTR is recorded
    // as an empty string.
    IFACEMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                            VARIANT* headers) override {
        // A null VARIANT pointer counts as not empty.
        auto empty = [](const VARIANT* v) { return v && v->vt == VT_EMPTY; };
        navigations.push_back({url ? std::wstring(url, SysStringLen(url)) : std::wstring(),
                               empty(flags) && empty(target) && empty(postData) && empty(headers)});
        return navigateResult;
    }

// Stamps out an override that logs the method name through ADD_FAILURE, so the test goes on and
// reports every unexpected call. E_NOTIMPL gives the caller a failing HRESULT.
#define QV_UNEXPECTED(name, params)                                                                \
    IFACEMETHODIMP name params override {                                                          \
        ADD_FAILURE() << "unexpected call of IWebBrowser2::" #name;                                \
        return E_NOTIMPL;                                                                          \
    }
    // Navigate2 is among the unexpected methods, so code under test must navigate through Navigate
    // to be recorded.
    QV_UNEXPECTED(GetTypeInfoCount, (UINT * count))
    QV_UNEXPECTED(GetTypeInfo, (UINT index, LCID lcid, ITypeInfo** info))
    QV_UNEXPECTED(GetIDsOfNames, (REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids))
    QV_UNEXPECTED(Invoke, (DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excep, UINT* argErr))
    QV_UNEXPECTED(GoBack, ())
    QV_UNEXPECTED(GoForward, ())
    QV_UNEXPECTED(GoHome, ())
    QV_UNEXPECTED(GoSearch, ())
    QV_UNEXPECTED(Refresh, ())
    QV_UNEXPECTED(Refresh2, (VARIANT * Level))
    QV_UNEXPECTED(Stop, ())
    QV_UNEXPECTED(get_Application, (IDispatch * *ppDisp))
    QV_UNEXPECTED(get_Parent, (IDispatch * *ppDisp))
    QV_UNEXPECTED(get_Container, (IDispatch * *ppDisp))
    QV_UNEXPECTED(get_Document, (IDispatch * *ppDisp))
    QV_UNEXPECTED(get_TopLevelContainer, (VARIANT_BOOL * pBool))
    QV_UNEXPECTED(get_Type, (BSTR * Type))
    QV_UNEXPECTED(get_Left, (LONG * pl))
    QV_UNEXPECTED(put_Left, (LONG Left))
    QV_UNEXPECTED(get_Top, (LONG * pl))
    QV_UNEXPECTED(put_Top, (LONG Top))
    QV_UNEXPECTED(get_Width, (LONG * pl))
    QV_UNEXPECTED(put_Width, (LONG Width))
    QV_UNEXPECTED(get_Height, (LONG * pl))
    QV_UNEXPECTED(put_Height, (LONG Height))
    QV_UNEXPECTED(get_LocationName, (BSTR * LocationName))
    QV_UNEXPECTED(get_LocationURL, (BSTR * LocationURL))
    QV_UNEXPECTED(get_Busy, (VARIANT_BOOL * pBool))
    QV_UNEXPECTED(Quit, ())
    QV_UNEXPECTED(ClientToWindow, (int* pcx, int* pcy))
    QV_UNEXPECTED(PutProperty, (BSTR Property, VARIANT vtValue))
    QV_UNEXPECTED(GetProperty, (BSTR Property, VARIANT* pvtValue))
    QV_UNEXPECTED(get_Name, (BSTR * Name))
    QV_UNEXPECTED(get_HWND, (SHANDLE_PTR * pHWND))
    QV_UNEXPECTED(get_FullName, (BSTR * FullName))
    QV_UNEXPECTED(get_Path, (BSTR * Path))
    QV_UNEXPECTED(get_Visible, (VARIANT_BOOL * pBool))
    QV_UNEXPECTED(put_Visible, (VARIANT_BOOL Value))
    QV_UNEXPECTED(get_StatusBar, (VARIANT_BOOL * pBool))
    QV_UNEXPECTED(put_StatusBar, (VARIANT_BOOL Value))
    QV_UNEXPECTED(get_StatusText, (BSTR * StatusText))
    QV_UNEXPECTED(put_StatusText, (BSTR StatusText))
    QV_UNEXPECTED(get_ToolBar, (int* Value))
    QV_UNEXPECTED(put_ToolBar, (int Value))
    QV_UNEXPECTED(get_MenuBar, (VARIANT_BOOL * Value))
    QV_UNEXPECTED(put_MenuBar, (VARIANT_BOOL Value))
    QV_UNEXPECTED(get_FullScreen, (VARIANT_BOOL * pbFullScreen))
    QV_UNEXPECTED(put_FullScreen, (VARIANT_BOOL bFullScreen))
    QV_UNEXPECTED(Navigate2, (VARIANT * URL, VARIANT* Flags, VARIANT* TargetFrameName,
                              VARIANT* PostData, VARIANT* Headers))
    QV_UNEXPECTED(QueryStatusWB, (OLECMDID cmdID, OLECMDF* pcmdf))
    QV_UNEXPECTED(ExecWB,
                  (OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut))
    QV_UNEXPECTED(ShowBrowserBar, (VARIANT * pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize))
    QV_UNEXPECTED(get_ReadyState, (READYSTATE * plReadyState))
    QV_UNEXPECTED(get_Offline, (VARIANT_BOOL * pbOffline))
    QV_UNEXPECTED(put_Offline, (VARIANT_BOOL bOffline))
    QV_UNEXPECTED(get_Silent, (VARIANT_BOOL * pbSilent))
    QV_UNEXPECTED(put_Silent, (VARIANT_BOOL bSilent))
    QV_UNEXPECTED(get_RegisterAsBrowser, (VARIANT_BOOL * pbRegister))
    QV_UNEXPECTED(put_RegisterAsBrowser, (VARIANT_BOOL bRegister))
    QV_UNEXPECTED(get_RegisterAsDropTarget, (VARIANT_BOOL * pbRegister))
    QV_UNEXPECTED(put_RegisterAsDropTarget, (VARIANT_BOOL bRegister))
    QV_UNEXPECTED(get_TheaterMode, (VARIANT_BOOL * pbRegister))
    QV_UNEXPECTED(put_TheaterMode, (VARIANT_BOOL bRegister))
    QV_UNEXPECTED(get_AddressBar, (VARIANT_BOOL * Value))
    QV_UNEXPECTED(put_AddressBar, (VARIANT_BOOL Value))
    QV_UNEXPECTED(get_Resizable, (VARIANT_BOOL * Value))
    QV_UNEXPECTED(put_Resizable, (VARIANT_BOOL Value))
#undef QV_UNEXPECTED
};

} // namespace qv

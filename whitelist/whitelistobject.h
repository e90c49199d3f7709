// The white list object: the entries of one list file, shared through the running object
// table by every process that binds the file's name.
#pragma once

#include "entryset.h"

#include <Tolbrane_h.h>

#include <string>
#include <string_view>

namespace qv::tolbrane {

class CRunningEntry;

// Reference-counted by hand from 1. With a private destructor, instances live only on the heap and
// end in Release.
class CWhiteList final : public IWhiteList,
                         public IPersistFile,
                         public IProvideClassInfo,
                         public ISupportErrorInfo {
public:
    CWhiteList();
    CWhiteList(const CWhiteList&) = delete;
    CWhiteList& operator=(const CWhiteList&) = delete;

    // IUnknown
    IFACEMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    IFACEMETHODIMP_(ULONG) AddRef() override;
    IFACEMETHODIMP_(ULONG) Release() override;

    // IDispatch
    IFACEMETHODIMP GetTypeInfoCount(UINT* count) override;
    IFACEMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    IFACEMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                 DISPID* ids) override;
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    // IWhiteList
    IFACEMETHODIMP Add(BSTR bsDomain) override;
    IFACEMETHODIMP Delete(BSTR bsDomain) override;
    IFACEMETHODIMP Find(BSTR bsDomain, VARIANT_BOOL* pbFound) override;
    IFACEMETHODIMP GetWhiteList(VARIANT* pvar) override;
    IFACEMETHODIMP PutWhiteList(VARIANT vList) override;
    IFACEMETHODIMP DeleteAll() override;
    IFACEMETHODIMP GetFirst(BSTR* pbsDomain) override;
    IFACEMETHODIMP GetNext(BSTR* pbsDomain) override;

    // IPersist, IPersistFile
    IFACEMETHODIMP GetClassID(CLSID* clsid) override;
    IFACEMETHODIMP IsDirty() override;
    IFACEMETHODIMP Load(LPCOLESTR pszFileName, DWORD dwMode) override;
    IFACEMETHODIMP Save(LPCOLESTR fileName, BOOL remember) override;
    IFACEMETHODIMP SaveCompleted(LPCOLESTR fileName) override;
    IFACEMETHODIMP GetCurFile(LPOLESTR* fileName) override;

    // IProvideClassInfo
    IFACEMETHODIMP GetClassInfo(ITypeInfo** info) override;

    // ISupportErrorInfo
    IFACEMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    ~CWhiteList();
    // Converts to ANSI and lower-cases with the set's rules.
    HRESULT Prepare(BSTR text, std::string& out) const;
    // Turns a cursor result into a BSTR, or S_FALSE when the cursor is null.
    HRESULT CurrentEntry(const std::string_view* entry, BSTR* out) const;
    void SaveList();
    void Register(LPCOLESTR fileName);
    void Revoke();
    HRESULT InvokeEnumeration(DISPID id, VARIANT* arg);

    // The creator's reference, handed to the caller by CreateWhiteList.
    LONG refs_ = 1;
    // ANSI name of the loaded file. It is cleared when a read fails, so that saves cannot
    // overwrite the file.
    std::string path_;
    // Zero means no running object table registration.
    DWORD rotCookie_ = 0;
    // Lower-cased entries plus the cursor shared by GetFirst and GetNext.
    EntrySet entries_;
    // Counted reference to the proxy entry, non-null only while registered.
    CRunningEntry* running_ = nullptr;
};

// A new, unbound white list object answering `riid`.
HRESULT CreateWhiteList(REFIID riid, void** ppv);

} // namespace qv::tolbrane

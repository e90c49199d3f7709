// A small base for the COM objects of the libraries: reference counting that holds a module
// lock while the object lives, QueryInterface from a table, and IDispatch answered from the
// type library embedded in the module (TYPELIB 1).
//
// A class with the dual interface IFoo and one more interface:
//
//     class CFoo : public DualDispatch<IFoo>, public IObjectWithSite, public ComObjectRoot {
//     public:
//         static HRESULT CreateInstance(REFIID riid, void** out) {
//             return CreateComObject<CFoo>(riid, out);
//         }
//         static const InterfaceEntry* Interfaces() {
//             static const InterfaceEntry table[] = {
//                 QV_INTERFACE_ENTRY(CFoo, IFoo),
//                 QV_INTERFACE_ENTRY_VIA(CFoo, IDispatch, IFoo),
//                 QV_INTERFACE_ENTRY(CFoo, IObjectWithSite),
//                 QV_INTERFACE_TABLE_END,
//             };
//             return table;
//         }
//         QV_IUNKNOWN_METHODS(CFoo)
//         HRESULT FinalConstruct(); // optional: a failure destroys the new object
//         ...IFoo and IObjectWithSite methods...
//     };
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <cstddef>
#include <new>

namespace qv {

// Module lock count: one per live object, per LockServer(TRUE) and per client reference on
// a cached class object. DllCanUnloadNow answers S_OK only at zero.
void ModuleLock();
void ModuleUnlock();
long ModuleLockCount();

// One row of an interface table: the IID and the offset of that interface's vtable pointer
// inside the object. A table ends with a row whose iid is null; IUnknown is answered with
// the first row.
struct InterfaceEntry {
    const IID* iid;
    std::ptrdiff_t offset;
};

// Offset of interface `Iface` (through base `Base` when the conversion is ambiguous) in
// `Class`, computed without an object.
#define QV_INTERFACE_ENTRY_VIA(Class, Iface, Base)                                                 \
    {                                                                                              \
        &__uuidof(Iface), reinterpret_cast<std::ptrdiff_t>(static_cast<Iface*>(                    \
                              static_cast<Base*>(reinterpret_cast<Class*>(0x1000)))) -             \
                              0x1000                                                               \
    }
#define QV_INTERFACE_ENTRY(Class, Iface) QV_INTERFACE_ENTRY_VIA(Class, Iface, Iface)
// An IID without a C++ type of its own (a dispinterface an event sink answers through its
// IDispatch, for example) answered by interface `Iface` of `Class`.
#define QV_INTERFACE_ENTRY_IID(iidAddress, Class, Iface)                                           \
    {                                                                                              \
        iidAddress, reinterpret_cast<std::ptrdiff_t>(                                              \
                        static_cast<Iface*>(reinterpret_cast<Class*>(0x1000))) -                   \
                        0x1000                                                                     \
    }
#define QV_INTERFACE_TABLE_END                                                                     \
    { nullptr, 0 }

// Answers `riid` from `table` for `object` (its address as the most derived class), adding
// a reference through the returned interface.
HRESULT QueryInterfaceFromTable(void* object, const InterfaceEntry* table, REFIID riid, void** out);

// The full path of the module holding this code: the library it is linked into.
constexpr DWORD kModulePathSize = MAX_PATH * 2;
HRESULT GetModulePath(wchar_t* out, DWORD size);
// Loads TYPELIB 1 of that module's file anew; REGKIND_REGISTER registers it as well.
HRESULT LoadModuleTypeLibrary(REGKIND kind, ITypeLib** out);

// The ITypeInfo of `guid` (an interface or a class) from TYPELIB 1 of the module holding
// this code. The type library is loaded once per process and kept until
// ReleaseTypeLibraries().
HRESULT GetTypeInfoOf(REFGUID guid, ITypeInfo** out);
// The same from the registered copy of that type library (its LIBID, version and language),
// loaded once and kept likewise.
HRESULT GetRegisteredTypeInfoOf(REFGUID guid, ITypeInfo** out);
void ReleaseTypeLibraries();

// Base of every COM class: the reference count and the module lock. `Derived` lists its
// interfaces in `static const InterfaceEntry* Interfaces()` and derives from them.
// AddRef, Release and QueryInterface are supplied by ComObject<> below.
class ComObjectRoot {
public:
    ComObjectRoot() { ModuleLock(); }
    virtual ~ComObjectRoot() { ModuleUnlock(); }
    ComObjectRoot(const ComObjectRoot&) = delete;
    ComObjectRoot& operator=(const ComObjectRoot&) = delete;

    // Called once right after construction by CreateComObject; a failure destroys the object.
    HRESULT FinalConstruct() { return S_OK; }

protected:
    ULONG AddRefImpl() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG ReleaseImpl() {
        long refs = InterlockedDecrement(&refs_);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

private:
    long refs_ = 1;
};

// IUnknown for `Derived`, which derives from its interfaces and from this class.
#define QV_IUNKNOWN_METHODS(Derived)                                                               \
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {                              \
        return ::qv::QueryInterfaceFromTable(this, Derived::Interfaces(), riid, out);              \
    }                                                                                              \
    IFACEMETHODIMP_(ULONG) AddRef() override {                                                     \
        return AddRefImpl();                                                                       \
    }                                                                                              \
    IFACEMETHODIMP_(ULONG) Release() override {                                                    \
        return ReleaseImpl();                                                                      \
    }

// IDispatch of the dual interface `Dual` answered from the type library. Derived classes
// with their own dispatch needs (event sinks) override Invoke and call InvokeDual for the
// members of `Dual`.
template <typename Dual> class DualDispatch : public Dual {
public:
    IFACEMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    IFACEMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr))
            return hr;
        typeInfo_->AddRef();
        *info = typeInfo_;
        return S_OK;
    }
    IFACEMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                 DISPID* ids) override {
        if (!IsEqualIID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr))
            return hr;
        return typeInfo_->GetIDsOfNames(names, count, ids);
    }
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
        return InvokeDual(id, riid, lcid, flags, params, result, excepInfo, argErr);
    }

protected:
    DualDispatch() = default;
    ~DualDispatch() {
        if (typeInfo_)
            typeInfo_->Release();
    }

    HRESULT InvokeDual(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
        if (!IsEqualIID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr))
            return hr;
        return typeInfo_->Invoke(static_cast<Dual*>(this), id, flags, params, result, excepInfo,
                                 argErr);
    }

private:
    HRESULT EnsureTypeInfo() {
        if (typeInfo_)
            return S_OK;
        return GetTypeInfoOf(__uuidof(Dual), &typeInfo_);
    }

    ITypeInfo* typeInfo_ = nullptr;
};

// Makes a `T` (new (std::nothrow), then T::FinalConstruct) and queries it for `riid`; the
// caller's reference is the only one left.
template <typename T> HRESULT CreateComObject(REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    T* object = new (std::nothrow) T();
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = object->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

} // namespace qv

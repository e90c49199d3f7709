// Module state of Tolbrane.dll: the lock count that decides unloading, the module's own
// file, and the type information its objects hand out.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv::tolbrane {

// The full path of this library's file.
const wchar_t* ModulePath();

void LockModule();
void UnlockModule();
LONG ModuleLockCount();

// Type information of `guid` from the type library in this library's own file.
HRESULT ModuleTypeInfo(REFGUID guid, ITypeInfo** info);
// IWhiteList's type information from this library's own file; kept once loaded.
HRESULT WhiteListInterfaceInfo(ITypeInfo** info);
// Type information of the white list class from the registered type library; kept for the
// life of the module once loaded.
HRESULT RegisteredClassInfo(ITypeInfo** info);

// A QueryInterface table: each row an interface and the offset of its vtable in the object.
struct QiEntry {
    const IID* iid;
    int offset;
};
// Answers from `table` (ended by a null iid); IUnknown gives the first row.
HRESULT QueryFromTable(void* object, const QiEntry* table, REFIID riid, void** ppv);

template <typename Interface, typename Class> int QiOffset() {
    // Any suitably aligned non-null address works for the conversion.
    auto* object = reinterpret_cast<Class*>(0x1000);
    return static_cast<int>(reinterpret_cast<char*>(static_cast<Interface*>(object)) -
                            reinterpret_cast<char*>(object));
}

} // namespace qv::tolbrane

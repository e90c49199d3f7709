// The classes Quorvane.dll serves. One row per class drives the class objects and the
// registry entries; adding a class is adding a row.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qv {

struct ClassEntry {
    const CLSID* clsid;
    // The CLSID as written to the registry (its letter case is kept as it stands).
    const char* clsidText;
    const char* progId;
    const char* versionIndependentProgId;
    const char* friendlyName;
    // Makes a new object and queries it for riid.
    HRESULT (*createInstance)(REFIID riid, void** out);
};

extern const ClassEntry kClassTable[];
extern const std::size_t kClassCount;

// The LIBID of the type library, which also names the module's AppID.
extern const char kLibIdText[];

} // namespace qv

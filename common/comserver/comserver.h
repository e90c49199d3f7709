// The module layer of an in-process COM server. A library that links it describes itself in
// a ComServer (its class table and type library identity) and its exports become a few lines
// over that description: the class objects, the unload answer and the class registration all
// come from here. Linked statically, so every library keeps its own lock count and its own
// class-object cache.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qv {

// One class the library serves: one row drives its class object and its registry entries.
struct ClassEntry {
    const CLSID* clsid;
    // The CLSID as written to the registry (its letter case is kept as it stands).
    const wchar_t* clsidText;
    const wchar_t* progId;
    const wchar_t* versionIndependentProgId;
    const wchar_t* friendlyName;
    // Makes a new object and queries it for riid.
    HRESULT (*createInstance)(REFIID riid, void** out);
};

// The file path registered for the type library: the module's own path, or the path the
// type library loader resolves it to. Windows writes the same for both; Wine gives the
// resolved path the \\?\ prefix.
enum class TypeLibraryPath { ModulePath, AsLoaded };

struct ComServer {
    const ClassEntry* classes;
    std::size_t classCount;
    // The LIBID of the type library embedded as TYPELIB 1, written as each class's TypeLib.
    const wchar_t* libIdText;
    // Each class's AppID value (empty when the module names none).
    const wchar_t* appIdText;
    TypeLibraryPath typeLibraryPath;
};

// Process attach: prepares the class-object cache; false when that is impossible (no
// critical section, or more classes than the cache holds).
bool AttachComServer(const ComServer& server);
// Process detach: releases the cached class objects and, unless the process is ending (when
// other libraries may be gone already), the type libraries the objects were served from.
void DetachComServer(bool processEnding);

// DllGetClassObject: the cached class object of `clsid`, created on first request inside the
// module critical section, queried for `riid`.
HRESULT GetClassObject(const ComServer& server, REFCLSID clsid, REFIID riid, void** out);
// DllCanUnloadNow: S_OK when nothing holds the module.
HRESULT CanUnloadNow();

} // namespace qv

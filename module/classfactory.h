// Class objects of the class table, created on first request and cached for the life of
// the module.
#pragma once

#include <windows.h>

namespace qv {

// False when the module critical section cannot be made.
bool InitializeClassObjects();
// Releases the cached class objects and the critical section.
void ReleaseClassObjects();

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** out);

} // namespace qv

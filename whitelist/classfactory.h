// The class object of the white list class.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace qv::tolbrane {

// The cached class object, created on first request; answers `riid` on it.
HRESULT GetWhiteListClassObject(REFIID riid, void** ppv);
// Drops the cache's reference (module teardown).
void ReleaseClassObjectCache();

} // namespace qv::tolbrane

// Registry entries of Tolbrane.dll.
#pragma once

#include <windows.h>

namespace qv::tolbrane {

HRESULT RegisterServer();
HRESULT UnregisterServer();

} // namespace qv::tolbrane

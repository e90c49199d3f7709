// The browser helper object's context menu for pages.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv {

class CPub;

// IDocHostUIHandler::ShowContextMenu of `pub`: S_OK when the menu was handled here, or the
// answer of the browser's own handler.
HRESULT ShowPubContextMenu(CPub& pub, DWORD id, POINT* point, IUnknown* commandTarget,
                           IDispatch* object);

} // namespace qv

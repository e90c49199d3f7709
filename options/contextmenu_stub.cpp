// Placeholder until the product's context menu lands: the browser shows its own.
#include "contextmenu.h"

#include "pub.h"

namespace qv {

HRESULT ShowPubContextMenu(CPub& pub, DWORD id, POINT* point, IUnknown* commandTarget,
                           IDispatch* object) {
    if (pub.defaultUIHandler)
        return pub.defaultUIHandler->ShowContextMenu(id, point, commandTarget, object);
    return S_FALSE;
}

} // namespace qv

// CDocEventHandler: The document event sink connected to each frame's document; it watches password
// fields.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CDocEventHandler : public DualDispatch<IDocEventHandler>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CDocEventHandler>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CDocEventHandler)
};

} // namespace qv

// CWindowEventHandler: The window event sink connected to each frame's window.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CWindowEventHandler : public DualDispatch<IWindowEventHandler>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CWindowEventHandler>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CWindowEventHandler)
};

} // namespace qv

// CPub: The browser helper object: one per browser window.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CPub : public DualDispatch<IPub>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CPub>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CPub)
};

} // namespace qv

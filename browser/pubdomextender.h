// CPubDomExtender: The object pages reach as window.external.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CPubDomExtender : public DualDispatch<IPubDomExtender>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CPubDomExtender>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CPubDomExtender)

    // IPubDomExtender
    IFACEMETHODIMP EditOptions() override;
};

} // namespace qv

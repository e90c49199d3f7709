// CPubDomExtender: The object pages reach as window.external.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CPub;

class CPubDomExtender : public DualDispatch<IPubDomExtender>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CPubDomExtender>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CPubDomExtender)

    // The browser helper object that made this one; cleared when that object goes first.
    void SetOwner(CPub* owner) { owner_ = owner; }

    // IPubDomExtender
    IFACEMETHODIMP EditOptions() override;

private:
    CPub* owner_ = nullptr;
};

} // namespace qv

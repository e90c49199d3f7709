// CPubDomExtender: The object pages reach as window.external. Its one method opens the
// options sheet of the browser helper object that made it.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CPub;

constexpr DISPID kDispidEditOptions = 1;

class CPubDomExtender : public DualDispatch<IPubDomExtender>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CPubDomExtender>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CPubDomExtender)

    // The browser helper object that made this one; cleared when that object goes first.
    void SetOwner(CPub* owner) { owner_ = owner; }

    // IDispatch: scripts name the method in any letter case.
    IFACEMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                 DISPID* ids) override;
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

    // IPubDomExtender
    IFACEMETHODIMP EditOptions() override;

private:
    CPub* owner_ = nullptr;
};

} // namespace qv

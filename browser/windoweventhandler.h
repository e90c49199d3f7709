// CWindowEventHandler: the sink on each completed frame's window (HTMLWindowEvents2). It
// notes that the page is about to unload and otherwise leaves every event unhandled.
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

    // The owner's flag set at onbeforeunload; set right after creation.
    void SetUnloadFlag(long* flag) { unloadSeen_ = flag; }

    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    long* unloadSeen_ = nullptr;
};

} // namespace qv

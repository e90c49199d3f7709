#include "windoweventhandler.h"

namespace qv {

namespace {
constexpr DISPID kOnBeforeUnload = 1017;
}

const InterfaceEntry* CWindowEventHandler::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CWindowEventHandler, IWindowEventHandler),
        QV_INTERFACE_ENTRY_VIA(CWindowEventHandler, IDispatch, IWindowEventHandler),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

// Every event that gets this far is reported as not handled, so the page's own handling is
// unchanged.
IFACEMETHODIMP CWindowEventHandler::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO*, UINT*) {
    if (!params)
        return E_INVALIDARG;
    if (!result)
        return E_POINTER;
    if (id == kOnBeforeUnload && unloadSeen_)
        *unloadSeen_ = 1;
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace qv

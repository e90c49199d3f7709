#include "windoweventhandler.h"

namespace qv {

const InterfaceEntry* CWindowEventHandler::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CWindowEventHandler, IWindowEventHandler),
        QV_INTERFACE_ENTRY_VIA(CWindowEventHandler, IDispatch, IWindowEventHandler),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

} // namespace qv

#include "doceventhandler.h"

namespace qv {

const InterfaceEntry* CDocEventHandler::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CDocEventHandler, IDocEventHandler),
        QV_INTERFACE_ENTRY_VIA(CDocEventHandler, IDispatch, IDocEventHandler),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

} // namespace qv

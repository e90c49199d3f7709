#include "pubdomextender.h"

namespace qv {

const InterfaceEntry* CPubDomExtender::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CPubDomExtender, IPubDomExtender),
        QV_INTERFACE_ENTRY_VIA(CPubDomExtender, IDispatch, IPubDomExtender),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

IFACEMETHODIMP CPubDomExtender::EditOptions() {
    return E_NOTIMPL;
}

} // namespace qv

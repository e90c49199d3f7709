#include "toolsmenu.h"

namespace qv {

const InterfaceEntry* CToolsMenu::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CToolsMenu, IToolsMenu),
        QV_INTERFACE_ENTRY_VIA(CToolsMenu, IDispatch, IToolsMenu),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

} // namespace qv

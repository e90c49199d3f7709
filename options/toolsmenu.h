// CToolsMenu: The command object of the browser's Tools-menu entry.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CToolsMenu : public DualDispatch<IToolsMenu>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CToolsMenu>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CToolsMenu)
};

} // namespace qv

// CDocEventHandler: The document event sink connected to each frame's document; it watches password
// fields.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

namespace qv {

class CDocEventHandler : public DualDispatch<IDocEventHandler>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CDocEventHandler>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CDocEventHandler)

    // Set by the browser helper object right after creation: its userGesture flag, which
    // a mouse press on a link sets, and the window that owns this sink's dialogs.
    void SetUserGestureFlag(long* flag) { userGesture_ = flag; }
    void SetOwnerWindow(HWND window) { ownerWindow_ = window; }

private:
    long* userGesture_ = nullptr;
    HWND ownerWindow_ = nullptr;
};

} // namespace qv

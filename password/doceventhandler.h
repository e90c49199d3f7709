// CDocEventHandler: the document event sink connected to each frame's document; it watches
// password fields (opening the site password dialog and the notices) and reports mouse
// presses on links and the like to the popup blocker.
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

    // Set by the creator before the sink is connected: the window every dialog and message
    // box is opened over, and the browser helper's flag that the mouse-press handler writes
    // (may be null).
    void Attach(HWND owner, long* userGesture) {
        owner_ = owner;
        userGesture_ = userGesture;
    }

    // The page's events, by DISPID. E_INVALIDARG without parameters, E_POINTER without a
    // result; S_OK for a mouse press without a button; otherwise DISP_E_MEMBERNOTFOUND.
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    HWND owner_ = nullptr;
    long* userGesture_ = nullptr;
};

// Makes a sink for one document, attached to `owner` and `userGesture`, and answers `riid`.
HRESULT CreateDocEventHandler(HWND owner, long* userGesture, REFIID riid, void** out);

} // namespace qv

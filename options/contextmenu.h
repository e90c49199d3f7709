// The browser helper object's context menu for pages: the browser's own menu for the clicked
// element with the product's submenu on top.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv {

class CPub;

// IDocHostUIHandler::ShowContextMenu of `pub`: S_OK when the menu was shown here, S_FALSE to
// let the browser show its own.
HRESULT ShowPubContextMenu(CPub& pub, DWORD kind, POINT* point, IUnknown* commandTarget,
                           IDispatch* object);

// How the menu's commands reach the options sheet and the animation hiding. Tests replace
// them to watch which page or flags a command asks for; by default they call
// CPub::ShowOptions and HideAnimations.
struct ContextMenuActions {
    void (*showOptions)(CPub& pub, int startPage);
    void (*hideAnimations)(CPub& pub, int flags);
};
ContextMenuActions& MenuActions();

} // namespace qv

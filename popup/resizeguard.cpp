// Placeholder until the resize guard lands: every message goes to the window's own
// procedure, as saved by its browser helper object.
#include "resizeguard.h"

#include "pub.h"
#include "windowlookup.h"

namespace qv {

LRESULT CALLBACK ResizeGuard(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CPub* pub = FindPubForWindow(window);
    WNDPROC original = pub ? pub->savedWindowProc : nullptr;
    if (!original)
        original = reinterpret_cast<WNDPROC>(GetClassLongPtrA(window, GCLP_WNDPROC));
    return CallWindowProcA(original, window, message, wParam, lParam);
}

} // namespace qv

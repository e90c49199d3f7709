// The resize guard: the window procedure of every browser window a browser helper object
// watches. It refuses moves and resizes that no user action is behind (a page's script)
// while blocking is on for a page that is not allowed, and passes every message on.
#include "resizeguard.h"

#include "popupdecision.h"
#include "pub.h"
#include "resizerules.h"
#include "settingsstore.h"
#include "windowlookup.h"

#include <atomic>

namespace qv {

namespace {

// What the user is doing, for all browser windows of this process (resizerules.h).
std::atomic<std::uint32_t> g_guardFlags{0};

// Each guarded window keeps the show state of its last completed position change, plus
// one (so that none means: not placed yet while guarded).
constexpr wchar_t kPlacedStateProperty[] = L"Quorvane.PlacedState";

ShowState ShowStateOf(HWND window) {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (style & WS_MINIMIZE)
        return ShowState::Minimized;
    if (style & WS_MAXIMIZE)
        return ShowState::Maximized;
    return ShowState::Normal;
}

void NoteMessage(UINT message, WPARAM wParam) {
    std::uint32_t flags = g_guardFlags.load();
    while (!g_guardFlags.compare_exchange_weak(
        flags, ResizeGuardFlagsAfter(flags, message, static_cast<std::uintptr_t>(wParam)))) {
    }
}

// WM_WINDOWPOSCHANGING: whether to keep the window where and as large as it is.
bool RefusePositionChange(HWND window, const WINDOWPOS& pos) {
    UINT_PTR placed = reinterpret_cast<UINT_PTR>(GetPropW(window, kPlacedStateProperty));
    ShowState now = ShowStateOf(window);
    // A window that was already on screen when it was subclassed has had its placement.
    bool placedBefore = placed != 0 || IsWindowVisible(window);
    PositionChange change = {g_guardFlags.load(), pos.flags, placedBefore,
                             placed ? static_cast<ShowState>(placed - 1) : now, now};
    if (!MayRefusePositionChange(change))
        return false;
    CPub* pub = FindPubForWindow(window);
    // The white list is asked last: it is the one test that may take a while.
    return pub && IsBlockingActive(*pub) && Settings().blockResize && !IsPageAllowed(*pub, nullptr);
}

} // namespace

LRESULT CALLBACK ResizeGuard(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGING && lParam) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (RefusePositionChange(window, *pos))
            pos->flags |= SWP_NOSIZE | SWP_NOMOVE;
    } else if (message == WM_WINDOWPOSCHANGED) {
        SetPropW(window, kPlacedStateProperty,
                 reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(ShowStateOf(window)) + 1));
    }
    NoteMessage(message, wParam);
    // The procedure saved with the window is there whether or not its object could be
    // registered in the table.
    WNDPROC saved = SavedWindowProc(window);
    if (!saved) {
        CPub* pub = FindPubForWindow(window);
        saved = pub ? pub->savedWindowProc : nullptr;
    }
    LRESULT result = saved ? CallWindowProcW(saved, window, message, wParam, lParam)
                           : DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) { // the window's last message: what it kept goes with it
        RemovePropW(window, kPlacedStateProperty);
        RestoreBrowserWindow(window, saved);
    }
    return result;
}

} // namespace qv

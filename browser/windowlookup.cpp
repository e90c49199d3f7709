#include "windowlookup.h"

#include "handles.h"
#include "settingsstore.h"
#include "windowtable.h"

#include <cstdint>

namespace qv {

namespace {

// Lookups run in window procedures and hooks: they wait only briefly for the table, since
// another process may be closing a gap in it at that moment.
constexpr DWORD kLookupWaitMs = 200;

std::uint32_t Value(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(p));
}

HANDLE TableMutex() {
    static UniqueHandle mutex(CreateMutexA(nullptr, FALSE, kDataMutexName));
    return mutex.get();
}

CPub* ObjectOf(const BrowserWindowEntry* e) {
    return e ? reinterpret_cast<CPub*>(static_cast<UINT_PTR>(e->object)) : nullptr;
}

} // namespace

CPub* FindPubForCurrentThread() {
    MutexLock lock(TableMutex(), kLookupWaitMs);
    if (!lock.acquired())
        return nullptr;
    return ObjectOf(FindBrowserWindowByThread(Settings(),
                                              static_cast<std::uint32_t>(GetCurrentThreadId()),
                                              static_cast<std::uint32_t>(GetCurrentProcessId())));
}

CPub* FindPubForWindow(HWND window) {
    std::uint32_t process = static_cast<std::uint32_t>(GetCurrentProcessId());
    {
        MutexLock lock(TableMutex(), kLookupWaitMs);
        if (!lock.acquired())
            return nullptr;
        for (HWND w = window; w; w = GetParent(w))
            if (CPub* pub = ObjectOf(FindBrowserWindow(Settings(), Value(w), process)))
                return pub;
    }
    return FindPubForCurrentThread();
}

} // namespace qv

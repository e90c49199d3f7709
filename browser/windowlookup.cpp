#include "windowlookup.h"

#include "handles.h"
#include "settingsstore.h"
#include "windowtable.h"

#include <cstdint>

namespace qv {

namespace {

// The table's own lock, for registration and removal only: it is held while one entry is
// written, never while anything else happens, and never together with the data mutex.
constexpr char kTableMutexName[] = "MutexToProtectBrowserWindowTable";
// A registration waits this long at most; the lock is held for microseconds, so only a
// stopped process could make it wait at all.
constexpr DWORD kRegisterWaitMs = 5000;

// Where a subclassed window keeps its previous procedure.
constexpr wchar_t kSavedProcProperty[] = L"Quorvane.SavedWindowProc";

std::uint32_t Value(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(p));
}

CPub* ObjectOf(std::uint32_t object) {
    return reinterpret_cast<CPub*>(static_cast<UINT_PTR>(object));
}

HANDLE TableMutex() {
    static UniqueHandle mutex(CreateMutexA(nullptr, FALSE, kTableMutexName));
    return mutex.get();
}

// Ownership of the table's lock. An abandoned lock is owned all the same: its former owner
// died mid-change, and the next change repairs the table's generation (BeginTableChange).
class TableLock {
public:
    explicit TableLock(DWORD timeoutMs) {
        HANDLE mutex = TableMutex();
        if (!mutex)
            return;
        DWORD r = WaitForSingleObject(mutex, timeoutMs);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
            mutex_ = mutex;
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    ~TableLock() {
        if (mutex_)
            ReleaseMutex(mutex_);
    }
    bool acquired() const { return mutex_ != nullptr; }

private:
    HANDLE mutex_ = nullptr;
};

} // namespace

CPub* FindPubForCurrentThread() {
    std::uint32_t object = 0;
    ReadObjectForThread(Settings(), WindowTableGeneration(),
                        static_cast<std::uint32_t>(GetCurrentThreadId()),
                        static_cast<std::uint32_t>(GetCurrentProcessId()), &object);
    return ObjectOf(object);
}

CPub* FindPubForWindow(HWND window) {
    std::uint32_t process = static_cast<std::uint32_t>(GetCurrentProcessId());
    for (HWND w = window; w; w = GetParent(w)) {
        std::uint32_t object = 0;
        if (ReadObjectForWindow(Settings(), WindowTableGeneration(), Value(w), process, &object) &&
            object)
            return ObjectOf(object);
    }
    return FindPubForCurrentThread();
}

bool RegisterBrowserWindow(HWND window, CPub* pub) {
    TableLock lock(kRegisterWaitMs);
    if (!lock.acquired())
        return false;
    BrowserWindowEntry entry = {Value(window), Value(pub),
                                static_cast<std::uint32_t>(GetCurrentThreadId()),
                                static_cast<std::uint32_t>(GetCurrentProcessId())};
    BeginTableChange(WindowTableGeneration());
    bool added = AddBrowserWindow(Settings(), entry);
    EndTableChange(WindowTableGeneration());
    return added;
}

bool UnregisterBrowserWindow(HWND window, CPub* pub) {
    TableLock lock(INFINITE);
    if (!lock.acquired())
        return false; // no lock exists at all: nothing could have been registered
    BeginTableChange(WindowTableGeneration());
    bool removed = RemoveBrowserWindow(Settings(), Value(window), Value(pub),
                                       static_cast<std::uint32_t>(GetCurrentProcessId()));
    EndTableChange(WindowTableGeneration());
    return removed;
}

WNDPROC SubclassBrowserWindow(HWND window, WNDPROC guard) {
    if (!window || GetPropW(window, kSavedProcProperty))
        return nullptr;
    // Wide, so that the window's text outside the ANSI code page goes through unchanged.
    LONG_PTR previous = GetWindowLongPtrW(window, GWLP_WNDPROC);
    if (!previous || !SetPropW(window, kSavedProcProperty, reinterpret_cast<HANDLE>(previous)))
        return nullptr;
    SetLastError(0);
    if (!SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(guard)) &&
        GetLastError() != 0) {
        RemovePropW(window, kSavedProcProperty);
        return nullptr;
    }
    return reinterpret_cast<WNDPROC>(previous);
}

void RestoreBrowserWindow(HWND window, WNDPROC saved) {
    if (!window || !saved || !IsWindow(window))
        return;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
    RemovePropW(window, kSavedProcProperty);
}

WNDPROC SavedWindowProc(HWND window) {
    return reinterpret_cast<WNDPROC>(GetPropW(window, kSavedProcProperty));
}

} // namespace qv

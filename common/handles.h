// Owners for Win32 handles: every handle is closed by the object that holds it.
#pragma once

#include <windows.h>

#include <utility>

namespace qv {

template <typename T, typename Traits> class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return Traits::IsValid(value_); }
    T release() { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) {
        if (Traits::IsValid(value_))
            Traits::Close(value_);
        value_ = value;
    }

private:
    T value_ = Traits::Invalid();
};

struct HandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct HkeyTraits {
    static HKEY Invalid() { return nullptr; }
    static bool IsValid(HKEY h) { return h != nullptr; }
    static void Close(HKEY h) { RegCloseKey(h); }
};
struct ViewTraits {
    static void* Invalid() { return nullptr; }
    static bool IsValid(void* p) { return p != nullptr; }
    static void Close(void* p) { UnmapViewOfFile(p); }
};

using UniqueHandle = UniqueResource<HANDLE, HandleTraits>;
using UniqueHkey = UniqueResource<HKEY, HkeyTraits>;
using UniqueView = UniqueResource<void*, ViewTraits>;

// Ownership of a named mutex for one scope. WAIT_ABANDONED grants ownership but means
// another owner died mid-update: it counts as failure and the mutex is released at once,
// so no path leaves the mutex owned.
class MutexLock {
public:
    MutexLock(HANDLE mutex, DWORD timeoutMs) {
        if (!mutex)
            return;
        DWORD r = WaitForSingleObject(mutex, timeoutMs);
        if (r == WAIT_OBJECT_0)
            mutex_ = mutex;
        else if (r == WAIT_ABANDONED)
            ReleaseMutex(mutex);
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock() { Release(); }

    bool acquired() const { return mutex_ != nullptr; }
    void Release() {
        if (mutex_)
            ReleaseMutex(mutex_);
        mutex_ = nullptr;
    }

private:
    HANDLE mutex_ = nullptr;
};

} // namespace qv

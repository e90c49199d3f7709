/*
 * Serves the class objects of a ComServer table. GetClassObject finds the row for a CLSID and, on
 * first request and under a critical section, creates one ClassObject for that row and keeps it in
 * a fixed array. That object's CreateInstance calls the row's factory. AttachComServer must
 * succeed before GetClassObject can, DetachComServer drops the cache's references, and
 * CanUnloadNow answers from the module lock count.
 */
#include "comserver.h"

#include "comobject.h"

#include <unknwn.h>

#include <new>

namespace qv {
namespace {

// A standard class object. The cache holds its first reference; every further reference is
// a client's and holds a module lock, so a cached but unused class object never keeps the
// library loaded.
class ClassObject final : public IClassFactory {
public:
    explicit ClassObject(const ClassEntry& entry) : entry_(entry) {}
    ClassObject(const ClassObject&) = delete;
    ClassObject& operator=(const ClassObject&) = delete;

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        static const InterfaceEntry table[] = {
            QV_INTERFACE_ENTRY(ClassObject, IClassFactory),
            QV_INTERFACE_TABLE_END,
        };
        return QueryInterfaceFromTable(this, table, riid, out);
    }
    // Only the step from 1 to 2 locks: counts going 1, 2, 3 take a single lock, which is shared by
    // every client reference.
    IFACEMETHODIMP_(ULONG) AddRef() override {
        long refs = InterlockedIncrement(&refs_);
        if (refs == 2)
            ModuleLock();
        return static_cast<ULONG>(refs);
    }
    // The step back to 1 drops that lock; 0 is reached only after the cache lets go at detach.
    IFACEMETHODIMP_(ULONG) Release() override {
        long refs = InterlockedDecrement(&refs_);
        if (refs == 1)
            ModuleUnlock();
        else if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return entry_.createInstance(riid, out);
    }
    IFACEMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            ModuleLock();
        else
            ModuleUnlock();
        return S_OK;
    }

private:
    ~ClassObject() = default;

    const ClassEntry& entry_;
    long refs_ = 1;
};

constexpr std::size_t kMaxClasses = 16;

CRITICAL_SECTION g_classObjectsLock;
bool g_lockReady = false;
ClassObject* g_classObjects[kMaxClasses] = {};

} // namespace

bool AttachComServer(const ComServer& server) {
    if (server.classCount > kMaxClasses)
        return false;
    // g_lockReady guards every later use of the critical section.
    g_lockReady = InitializeCriticalSectionAndSpinCount(&g_classObjectsLock, 0) != FALSE;
    return g_lockReady;
}

void DetachComServer(bool processEnding) {
    if (g_lockReady) {
        // Only the cache's reference goes here; a class object still held by a client lives until
        // its last Release.
        for (ClassObject*& object : g_classObjects) {
            if (object)
                object->Release();
            object = nullptr;
        }
        DeleteCriticalSection(&g_classObjectsLock);
        g_lockReady = false;
    }
    if (!processEnding)
        ReleaseTypeLibraries();
}

HRESULT GetClassObject(const ComServer& server, REFCLSID clsid, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::size_t index = 0;
    // Linear search over the class table; a match at an index beyond the cache size is refused
    // below.
    while (index < server.classCount && !IsEqualCLSID(clsid, *server.classes[index].clsid))
        ++index;
    if (index == server.classCount)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (!g_lockReady || index >= kMaxClasses)
        return E_UNEXPECTED;

    EnterCriticalSection(&g_classObjectsLock);
    ClassObject* object = g_classObjects[index];
    // Creating the object under the lock gives one object per row even when requests arrive
    // together; a failed allocation leaves the slot empty, so a later call tries again.
    if (!object) {
        object = new (std::nothrow) ClassObject(server.classes[index]);
        g_classObjects[index] = object;
    }
    // QueryInterface adds the client's reference, which takes the module lock when it is the first
    // one.
    HRESULT hr = object ? object->QueryInterface(riid, out) : E_OUTOFMEMORY;
    LeaveCriticalSection(&g_classObjectsLock);
    return hr;
}

HRESULT CanUnloadNow() {
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

} // namespace qv

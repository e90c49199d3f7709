/*
 * Keeps one lazily created class object per class-table row, cached by row index behind a critical
 * section. InitializeClassObjects must succeed before GetClassObject hands anything out, and
 * ReleaseClassObjects drops the cache's references and deletes the lock. Each class object counts
 * the cache's reference as its first and holds one module lock while any client reference exists.
 * It builds instances through its row's creation function.
 */
#include "classfactory.h"

#include "classtable.h"
#include "comobject.h"

#include <unknwn.h>

#include <new>

namespace qv {
namespace {

// A standard class object. The cache holds its first reference; every further reference
// is a client's and holds a module lock, so a cached but unused class object never keeps
// the library loaded.
class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}
    virtual ~ClassFactory() = default;

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        static const InterfaceEntry table[] = {
            QV_INTERFACE_ENTRY(ClassFactory, IClassFactory),
            QV_INTERFACE_TABLE_END,
        };
        return QueryInterfaceFromTable(this, table, riid, out);
    }
    IFACEMETHODIMP_(ULONG) AddRef() override {
        // Only the step from one to two references locks the module, and only the step back from
        // two to one unlocks it. With the cache's reference and three client references the count
        // is 4, but the module holds a single lock.
        long refs = InterlockedIncrement(&refs_);
        if (refs == 2)
            ModuleLock();
        return static_cast<ULONG>(refs);
    }
    IFACEMETHODIMP_(ULONG) Release() override {
        long refs = InterlockedDecrement(&refs_);
        if (refs == 1)
            ModuleUnlock();
        else if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        // *out is cleared before the aggregation check, so a refused call still leaves the
        // caller's pointer null.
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
    const ClassEntry& entry_;
    // Starts at 1 for the cache's reference, so creating the object takes no module lock.
    long refs_ = 1;
};

CRITICAL_SECTION g_classObjectsLock;
bool g_lockReady = false;
// Indexed by the row's position in the class table; a null slot means the object is not yet
// created.
ClassFactory* g_classObjects[16] = {};
static_assert(sizeof g_classObjects / sizeof g_classObjects[0] >= 5, "room for every class");

} // namespace

bool InitializeClassObjects() {
    // Refuses a table longer than the cache, so GetClassObject never indexes past it.
    if (kClassCount > sizeof g_classObjects / sizeof g_classObjects[0])
        return false;
    g_lockReady = InitializeCriticalSectionAndSpinCount(&g_classObjectsLock, 0) != FALSE;
    return g_lockReady;
}

void ReleaseClassObjects() {
    if (!g_lockReady)
        return;
    // Releasing the cache's reference deletes an object no client holds; one a client still holds
    // lives until its count reaches zero.
    for (ClassFactory*& object : g_classObjects) {
        if (object)
            object->Release();
        object = nullptr;
    }
    DeleteCriticalSection(&g_classObjectsLock);
    g_lockReady = false;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::size_t index = 0;
    while (index < kClassCount && !IsEqualCLSID(clsid, *kClassTable[index].clsid))
        ++index;
    if (index == kClassCount)
        return CLASS_E_CLASSNOTAVAILABLE;
    // An unknown CLSID is reported before readiness is checked.
    if (!g_lockReady)
        return E_UNEXPECTED;

    // Lookup and creation share the lock, so two threads asking at once get the same object for a
    // slot.
    EnterCriticalSection(&g_classObjectsLock);
    ClassFactory* object = g_classObjects[index];
    if (!object) {
        // If allocation fails, the slot stays null and a later request tries again.
        object = new (std::nothrow) ClassFactory(kClassTable[index]);
        g_classObjects[index] = object;
    }
    HRESULT hr = object ? object->QueryInterface(riid, out) : E_OUTOFMEMORY;
    LeaveCriticalSection(&g_classObjectsLock);
    return hr;
}

} // namespace qv

/*
 * Supplies the white list class's class object and caches one instance of it.
 * GetWhiteListClassObject creates it on first request and answers the requested interface.
 * ReleaseClassObjectCache drops the cache's reference. The count starts at 1 for the cache, and
 * references beyond it lock the module. CreateInstance refuses aggregation and passes the request
 * to CreateWhiteList.
 */
#include "classfactory.h"

#include "module.h"
#include "whitelistobject.h"

#include <new>

namespace qv::tolbrane {
namespace {

// The module caches one reference; a client holding the object besides the cache keeps the
// module loaded.
class CClassFactory final : public IClassFactory {
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        static const QiEntry table[] = {
            {&IID_IClassFactory, QiOffset<IClassFactory, CClassFactory>()},
            {nullptr, 0},
        };
        return QueryFromTable(this, table, riid, ppv);
    }
    IFACEMETHODIMP_(ULONG) AddRef() override {
        LONG refs = InterlockedIncrement(&refs_);
        // A count of 2 is the first reference beyond the cache's, so the module is locked now. For
        // example, the cache holds 1, a client's AddRef makes it 2 and locks.
        if (refs == 2)
            LockModule();
        return static_cast<ULONG>(refs);
    }
    IFACEMETHODIMP_(ULONG) Release() override {
        LONG refs = InterlockedDecrement(&refs_);
        // Falling back to 1 leaves only the cache's reference, which undoes the lock taken at 2.
        if (refs == 1)
            UnlockModule();
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The out pointer was cleared above, so callers see null on this failure too.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return CreateWhiteList(riid, ppv);
    }
    IFACEMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }

private:
    LONG refs_ = 1;
};

CClassFactory* g_factory;

} // namespace

HRESULT GetWhiteListClassObject(REFIID riid, void** ppv) {
    if (!g_factory) {
        g_factory = new (std::nothrow) CClassFactory;
        if (!g_factory)
            return E_OUTOFMEMORY;
    }
    return g_factory->QueryInterface(riid, ppv);
}

void ReleaseClassObjectCache() {
    if (g_factory)
        g_factory->Release();
    // Cleared after the release so that a later request creates a fresh object.
    g_factory = nullptr;
}

} // namespace qv::tolbrane

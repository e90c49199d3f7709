// Small COM helpers of the browser host: live-object counting, QueryInterface tables,
// connection points and text conversions.
#pragma once

#include "loudcall.h"

#include <wrl/client.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qvhost {

using Microsoft::WRL::ComPtr;

// Takes over the reference of a new object. (mingw-w64's ComPtr::Attach adds a reference
// of its own, unlike the documented behaviour, so it is not used for this.)
template <typename T> ComPtr<T> Adopt(T* object) {
    ComPtr<T> p;
    *p.GetAddressOf() = object;
    return p;
}

// Number of host COM objects alive; must fall back to zero once the add-on released all.
extern volatile LONG g_liveObjects;

struct QiEntry {
    const IID* iid;
    std::ptrdiff_t offset; // from the object to the interface
};

template <typename Base, typename Derived> std::ptrdiff_t OffsetOf() {
    return reinterpret_cast<std::ptrdiff_t>(static_cast<Base*>(reinterpret_cast<Derived*>(8))) - 8;
}

// Looks riid up in a table ending with a null iid; the first entry also answers IUnknown.
HRESULT QiFromTable(void* object, const QiEntry* table, REFIID riid, void** out);

// Reference counting for a host object; the object deletes itself at zero.
#define QVHOST_REFCOUNT(Class)                                                                     \
public:                                                                                            \
    IFACEMETHODIMP_(ULONG) AddRef() override {                                                     \
        return InterlockedIncrement(&refs_);                                                       \
    }                                                                                              \
    IFACEMETHODIMP_(ULONG) Release() override {                                                    \
        LONG r = InterlockedDecrement(&refs_);                                                     \
        if (r == 0)                                                                                \
            delete this;                                                                           \
        return r;                                                                                  \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    volatile LONG refs_ = 1;                                                                       \
                                                                                                   \
public:

// Counts itself in g_liveObjects for as long as it exists.
struct LiveObject {
    LiveObject() { InterlockedIncrement(&g_liveObjects); }
    ~LiveObject() { InterlockedDecrement(&g_liveObjects); }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

// A connection point that is part of another object: its reference count is the owner's.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, REFIID iid,
                    const char* name)
        : owner_(owner), container_(container), iid_(iid), name_(name) {}

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override;
    IFACEMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    IFACEMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
    IFACEMETHODIMP GetConnectionInterface(IID* iid) override;
    IFACEMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
    IFACEMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    IFACEMETHODIMP Unadvise(DWORD cookie) override;
    IFACEMETHODIMP EnumConnections(IEnumConnections** out) override;

    REFIID iid() const { return iid_; }
    const char* name() const { return name_; }
    std::size_t count() const { return sinks_.size(); }
    // Sinks as they are now; firing works on this copy so sinks may unadvise meanwhile.
    std::vector<ComPtr<IUnknown>> Snapshot() const;
    // Drops every connection (the object that owns the point goes away); returns how many.
    std::size_t DisconnectAll();

private:
    struct Sink {
        DWORD cookie;
        ComPtr<IUnknown> sink;
    };
    IUnknown* owner_;
    IConnectionPointContainer* container_;
    IID iid_;
    const char* name_;
    std::vector<Sink> sinks_;
    std::vector<DWORD> dropped_; // cookies the owner disconnected by itself
    DWORD nextCookie_ = 1;
};

// Finds a point by interface among `points`.
HRESULT FindPoint(ConnectionPoint* const* points, std::size_t count, REFIID riid,
                  IConnectionPoint** out);

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, int length = -1);
std::string NarrowBstr(BSTR text);

// A BSTR owned by its holder.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::wstring& text) : b_(SysAllocStringLen(text.data(), text.size())) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }
    BSTR* out() {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    }
    BSTR release() {
        BSTR b = b_;
        b_ = nullptr;
        return b;
    }

private:
    BSTR b_ = nullptr;
};

// Returns a new BSTR copy (the caller owns it) or E_OUTOFMEMORY.
HRESULT ReturnBstr(const std::wstring& text, BSTR* out);
HRESULT ReturnBstr(const std::string& text, BSTR* out);

// Text of a VARIANT (string, number or boolean; by reference too); false if none.
bool VariantText(const VARIANT* v, std::string& out);

std::string GuidText(REFGUID guid);

} // namespace qvhost

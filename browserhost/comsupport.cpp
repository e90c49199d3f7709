/*
 * COM plumbing shared by the host's objects. QiFromTable answers QueryInterface from a table of
 * interface ids and offsets into the object. ConnectionPoint keeps advised sinks under increasing
 * cookies for an owner whose reference count it borrows, and remembers cookies it dropped in
 * DisconnectAll so a later Unadvise of one is not reported. FindPoint serves a container's lookup
 * over an array of points. The remaining helpers convert between ANSI-code-page strings, wide
 * strings, BSTRs, VARIANTs and GUID text.
 */
#include "comsupport.h"

#include <cstdio>

namespace qvhost {

volatile LONG g_liveObjects = 0;

HRESULT QiFromTable(void* object, const QiEntry* table, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (const QiEntry* e = table; e->iid; ++e) {
        // Answering IUnknown only from the first entry makes every IUnknown query return the same
        // pointer, as COM identity requires.
        if (IsEqualIID(riid, *e->iid) || (e == table && IsEqualIID(riid, IID_IUnknown))) {
            // The entry's offset, computed by OffsetOf, moves from the object's start to that
            // interface's part of it.
            auto* unk = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + e->offset);
            unk->AddRef();
            *out = unk;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

IFACEMETHODIMP ConnectionPoint::QueryInterface(REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

IFACEMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

IFACEMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out)
        return E_POINTER;
    *out = container_;
    container_->AddRef();
    return S_OK;
}

IFACEMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    // The browser asks the sink for the event interface or IDispatch.
    ComPtr<IUnknown> held;
    // The sink kept is whichever interface the sink returned, the event interface first and
    // IDispatch only when that fails.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(held.GetAddressOf()))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(held.GetAddressOf()))))
        return CONNECT_E_CANNOTCONNECT;
    // Cookies start at 1 and rise by one per Advise, so a live cookie is never 0.
    sinks_.push_back({nextCookie_, held});
    *cookie = nextCookie_++;
    return S_OK;
}

IFACEMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            // The sink's last Release may run code that touches sinks_, so it happens only once
            // the entry is gone.
            ComPtr<IUnknown> sink = std::move(it->sink); // released after the erase
            sinks_.erase(it);
            return S_OK;
        }
    }
    for (DWORD dropped : dropped_)
        if (dropped == cookie)
            return CONNECT_E_NOCONNECTION; // the browser let go of it first: not the caller's fault
    std::string what = std::string("IConnectionPoint::Unadvise(unknown cookie) on ") + name_;
    // A cookie that was neither advised nor dropped is reported as an unexpected call.
    ReportUnexpectedCall(what.c_str());
    return CONNECT_E_NOCONNECTION;
}

IFACEMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** out) {
    ReportUnexpectedCall("IConnectionPoint::EnumConnections");
    return E_NOTIMPL;
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::Snapshot() const {
    std::vector<ComPtr<IUnknown>> copy;
    for (const Sink& s : sinks_)
        copy.push_back(s.sink);
    return copy;
}

std::size_t ConnectionPoint::DisconnectAll() {
    std::vector<Sink> gone;
    // sinks_ is emptied before any sink is released; each released sink goes when `gone` leaves
    // scope.
    gone.swap(sinks_);
    for (const Sink& s : gone)
        dropped_.push_back(s.cookie);
    return gone.size();
}

HRESULT FindPoint(ConnectionPoint* const* points, std::size_t count, REFIID riid,
                  IConnectionPoint** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        // The first point with a matching interface wins.
        if (IsEqualIID(points[i]->iid(), riid)) {
            *out = points[i];
            points[i]->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return std::wstring();
    // The first call measures, the second fills; the explicit length means no terminator is
    // counted, e.g. "abc" gives n = 3.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0], n);
    return w;
}

std::string Narrow(const wchar_t* text, int length) {
    if (!text)
        return std::string();
    if (length < 0)
        length = static_cast<int>(wcslen(text));
    if (length == 0)
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &s[0], n, nullptr, nullptr);
    return s;
}

std::string NarrowBstr(BSTR text) {
    return text ? Narrow(text, static_cast<int>(SysStringLen(text))) : std::string();
}

HRESULT ReturnBstr(const std::wstring& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), text.size());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnBstr(const std::string& text, BSTR* out) {
    return ReturnBstr(Widen(text), out);
}

bool VariantText(const VARIANT* v, std::string& out) {
    if (!v)
        return false;
    // A by-reference VARIANT is followed to the VARIANT it points at before converting.
    if (V_VT(v) == (VT_BYREF | VT_VARIANT))
        return VariantText(V_VARIANTREF(v), out);
    VARIANT copy;
    VariantInit(&copy);
    // The conversion into a separate VARIANT leaves `v` unchanged; types without a text conversion
    // fail here, and the new BSTR is freed once narrowed.
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_BSTR)))
        return false;
    out = NarrowBstr(V_BSTR(&copy));
    VariantClear(&copy);
    return true;
}

std::string GuidText(REFGUID guid) {
    wchar_t text[64] = {};
    // StringFromGUID2 writes the braced form, 38 characters plus terminator, which fits in 64.
    StringFromGUID2(guid, text, 64);
    return Narrow(text);
}

} // namespace qvhost

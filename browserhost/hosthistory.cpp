// The browser's history of visited addresses, as the add-on reaches it: an in-process object
// of class CLSID_CUrlHistory whose enumeration lists the addresses the scenario gave with
// url-history, oldest first. The host serves the class itself, from the first url-history on,
// so nothing has to be registered in the prefix.
#include "host.h"

#include <urlhist.h>

#include <cstring>

namespace qvhost {

namespace {

// CLSID_CUrlHistory; the SDK headers do not declare it.
const CLSID kClsidUrlHistory = {
    0x3C374A40, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};

std::vector<std::wstring> g_visited;
DWORD g_classCookie = 0;

// Copies `text` into memory the receiver frees with CoTaskMemFree.
LPWSTR TaskMemText(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out)
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return out;
}

class CEnumVisited final : public LoudIEnumSTATURL, private LiveObject {
    QVHOST_REFCOUNT(CEnumVisited)
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        static const QiEntry table[] = {{&IID_IEnumSTATURL, OffsetOf<IEnumSTATURL, CEnumVisited>()},
                                        {nullptr, 0}};
        return QiFromTable(this, table, riid, out);
    }
    IFACEMETHODIMP Next(ULONG count, LPSTATURL entries, ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
        if (!entries || (count > 1 && !fetched))
            return E_INVALIDARG;
        ULONG given = 0;
        for (; given < count && next_ < g_visited.size(); ++given, ++next_) {
            STATURL& e = entries[given];
            DWORD size = e.cbSize;
            std::memset(&e, 0, sizeof e);
            e.cbSize = size;
            e.pwcsUrl = TaskMemText(g_visited[next_]);
            if (!e.pwcsUrl)
                return E_OUTOFMEMORY;
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    IFACEMETHODIMP Reset() override {
        next_ = 0;
        return S_OK;
    }

private:
    std::size_t next_ = 0;
};

class CVisitedHistory final : public LoudIUrlHistoryStg2, private LiveObject {
    QVHOST_REFCOUNT(CVisitedHistory)
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        static const QiEntry table[] = {
            {&IID_IUrlHistoryStg2, OffsetOf<IUrlHistoryStg2, CVisitedHistory>()},
            {&IID_IUrlHistoryStg, OffsetOf<IUrlHistoryStg2, CVisitedHistory>()},
            {nullptr, 0}};
        return QiFromTable(this, table, riid, out);
    }
    IFACEMETHODIMP EnumUrls(IEnumSTATURL** out) override {
        if (!out)
            return E_POINTER;
        Host::Get().Log("the add-on enumerates the URL history");
        *out = new CEnumVisited;
        return S_OK;
    }
};

// The class object; lives outside the count of live objects until the run ends.
class CVisitedHistoryClass final : public IClassFactory {
public:
    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return 2; }
    IFACEMETHODIMP_(ULONG) Release() override { return 1; }
    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ComPtr<CVisitedHistory> history = Adopt(new CVisitedHistory);
        return history->QueryInterface(riid, out);
    }
    IFACEMETHODIMP LockServer(BOOL) override { return S_OK; }
};

CVisitedHistoryClass g_class;

// url-history ADDRESS: one more visited address.
bool AddVisited(Host& h, const Words& a) {
    if (!g_classCookie) {
        HRESULT hr = CoRegisterClassObject(kClsidUrlHistory, &g_class, CLSCTX_INPROC_SERVER,
                                           REGCLS_MULTIPLEUSE, &g_classCookie);
        if (FAILED(hr)) {
            h.Fail("cannot serve the URL history (0x%08lx)", hr);
            return true;
        }
    }
    g_visited.push_back(Widen(a[1]));
    h.Log("URL history: %s", a[1].c_str());
    return true;
}

const CommandRow kRows[] = {
    {"url-history", "ADDRESS", kAnytime, AddVisited},
};

} // namespace

void StopUrlHistory() {
    if (g_classCookie)
        CoRevokeClassObject(g_classCookie);
    g_classCookie = 0;
    g_visited.clear();
}

CommandTable HistoryCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

#include "whitelistclient.h"

#include "handles.h"
#include "textconv.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <cwchar>
#include <memory>

namespace qv {
namespace {

struct BstrDeleter {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrDeleter>;

// Addresses of any length: sized by the conversion itself, no fixed buffer.
UniqueBstr ToBstr(const char* text) {
    BSTR wide = nullptr;
    if (FAILED(AnsiToBstr(text, &wide)))
        return nullptr;
    return UniqueBstr(wide);
}

// The list kept on this thread between lookups, and how many holds want it kept. Plain data:
// the last hold releases the list while COM is still initialised on the thread.
struct ThreadList {
    long holds;
    IWhiteListClient* list;
    BSTR path;
};
thread_local ThreadList t_list = {0, nullptr, nullptr};

void DropThreadList() {
    if (t_list.list)
        t_list.list->Release();
    t_list.list = nullptr;
    SysFreeString(t_list.path);
    t_list.path = nullptr;
}

HRESULT Bind(const wchar_t* whiteListPath, Microsoft::WRL::ComPtr<IWhiteListClient>& list) {
    list.Reset();
    HRESULT hr = CoGetObject(whiteListPath, nullptr, kIidWhiteList,
                             reinterpret_cast<void**>(list.GetAddressOf()));
    if (SUCCEEDED(hr) && !list)
        hr = E_NOINTERFACE;
    return hr;
}

} // namespace

bool IsServerGone(HRESULT hr) {
    return hr == RPC_E_DISCONNECTED || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
           hr == CO_E_OBJNOTCONNECTED || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE;
}

WhiteListHold::WhiteListHold() : thread_(GetCurrentThreadId()) {
    ++t_list.holds;
}

WhiteListHold::~WhiteListHold() {
    // A hold released on another thread cannot reach its thread's list.
    if (GetCurrentThreadId() != thread_)
        return;
    if (--t_list.holds <= 0) {
        t_list.holds = 0;
        DropThreadList();
    }
}

bool WhiteListFinds(HANDLE dataMutex, const wchar_t* whiteListPath, const char* url) {
    if (!whiteListPath || !url)
        return false;
    UniqueBstr address = ToBstr(url);
    if (!address)
        return false;
    MutexLock lock(dataMutex, kWhiteListWaitMs);
    if (!lock.acquired())
        return false;
    if (t_list.list && (!t_list.path || std::wcscmp(t_list.path, whiteListPath) != 0))
        DropThreadList(); // another list file
    for (int attempt = 0; attempt < 2; ++attempt) {
        Microsoft::WRL::ComPtr<IWhiteListClient> list;
        bool kept = t_list.list != nullptr;
        if (kept) {
            list = t_list.list;
        } else {
            if (FAILED(Bind(whiteListPath, list)))
                return false;
            if (t_list.holds > 0) {
                t_list.path = SysAllocString(whiteListPath);
                if (t_list.path) {
                    t_list.list = list.Get();
                    t_list.list->AddRef();
                }
            }
        }
        VARIANT_BOOL found = VARIANT_FALSE;
        HRESULT hr = list->Find(address.get(), &found);
        if (SUCCEEDED(hr))
            return found != VARIANT_FALSE;
        if (!kept || !IsServerGone(hr))
            return false;
        // The process that served the kept list has ended: bind again, once.
        list.Reset();
        DropThreadList();
    }
    return false;
}

} // namespace qv

#include "whitelistclient.h"

#include "handles.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <memory>

namespace qv {
namespace {

struct BstrDeleter {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrDeleter>;

// Addresses of any length: sized by the conversion itself, no fixed buffer.
UniqueBstr ToBstr(const char* text) {
    int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    UniqueBstr wide(SysAllocStringLen(nullptr, static_cast<UINT>(length - 1)));
    if (wide && !MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.get(), length))
        wide.reset();
    return wide;
}

} // namespace

bool WhiteListFinds(HANDLE dataMutex, const wchar_t* whiteListPath, const char* url) {
    if (!whiteListPath || !url)
        return false;
    UniqueBstr address = ToBstr(url);
    if (!address)
        return false;
    MutexLock lock(dataMutex, kWhiteListWaitMs);
    if (!lock.acquired())
        return false;
    Microsoft::WRL::ComPtr<IWhiteListClient> list;
    if (FAILED(CoGetObject(whiteListPath, nullptr, kIidWhiteList,
                           reinterpret_cast<void**>(list.GetAddressOf()))) ||
        !list)
        return false;
    VARIANT_BOOL found = VARIANT_FALSE;
    if (FAILED(list->Find(address.get(), &found)))
        return false;
    return found != VARIANT_FALSE;
}

} // namespace qv

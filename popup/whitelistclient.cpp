#include "whitelistclient.h"

#include "handles.h"
#include "textconv.h"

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
    BSTR wide = nullptr;
    if (FAILED(AnsiToBstr(text, &wide)))
        return nullptr;
    return UniqueBstr(wide);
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

// The popup blocker's use of the white list object of Tolbrane.dll: bound by the list file's
// path, asked whether a page is listed, released at once.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv {

// The white list object's interface as the client calls it (its type library is Tolbrane's).
// {A40E7A73-615A-450B-A302-2A316E9C9892}
constexpr IID kIidWhiteList = {
    0xA40E7A73, 0x615A, 0x450B, {0xA3, 0x02, 0x2A, 0x31, 0x6E, 0x9C, 0x98, 0x92}};

struct IWhiteListClient : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Add(BSTR domain) = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete(BSTR domain) = 0;
    virtual HRESULT STDMETHODCALLTYPE Find(BSTR domain, VARIANT_BOOL* found) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWhiteList(VARIANT* list) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutWhiteList(VARIANT list) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFirst(BSTR* domain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNext(BSTR* domain) = 0;
};

constexpr DWORD kWhiteListWaitMs = 1000;

// Whether the white list at `whiteListPath` lists `url` (ANSI). Takes `dataMutex` for at most
// 1000 ms around the bind and the lookup; a mutex not obtained (timeout, abandoned, failed),
// a list that cannot be bound (server missing or unregistered, file missing) or a failing
// Find all answer false.
//
// While a WhiteListHold lives on the calling thread, the list bound by the first lookup is
// kept for the next ones, so the one live instance of the list file stays alive and is not
// read again at every lookup. A kept list whose server process has gone is dropped and bound
// again once, within the same lookup.
bool WhiteListFinds(HANDLE dataMutex, const wchar_t* whiteListPath, const char* url);

// Keeps the white list bound on this thread between lookups while any hold of the thread
// lives (one per browser window); the last one to go releases the list, so that a list file
// edited by hand is read again once every window has closed.
class WhiteListHold {
public:
    WhiteListHold();
    ~WhiteListHold();
    WhiteListHold(const WhiteListHold&) = delete;
    WhiteListHold& operator=(const WhiteListHold&) = delete;

private:
    DWORD thread_;
};

// Whether a call through a proxy failed because its server has gone.
bool IsServerGone(HRESULT hr);

} // namespace qv

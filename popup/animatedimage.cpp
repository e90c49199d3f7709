#include "animatedimage.h"

#include <urlmon.h>
#include <wininet.h>

#include "animationrules.h"
#include "handles.h"

#include <wrl/client.h>

// GDI+ needs min and max, which NOMINMAX keeps out of windows.h.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace qv {
namespace {

// The cache reports the size it needs; an entry never needs more than this.
constexpr DWORD kMaxCacheEntrySize = 1024 * 1024;
// After an abort the download gets this long to wind down before it is left behind.
constexpr DWORD kAbortGraceMs = 1000;

// Copies at most `limit` characters of `src` (which may lack a terminator within them).
bool CopyBounded(wchar_t* dst, std::size_t capacity, const wchar_t* src, std::size_t limit) {
    if (!dst || capacity == 0)
        return false;
    dst[0] = L'\0';
    if (!src)
        return false;
    std::size_t n = 0;
    while (n < limit && src[n])
        ++n;
    if (n == 0 || n >= capacity || n == limit)
        return false;
    std::wmemcpy(dst, src, n);
    dst[n] = L'\0';
    return true;
}

bool FileExists(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One download, shared by the caller and the thread that runs it: whoever lets go last
// deletes it. Its binding callback keeps the binding so the caller can abort it.
class DownloadJob final : public IBindStatusCallback {
public:
    explicit DownloadJob(const wchar_t* url) : url_(url) {
        InitializeCriticalSection(&lock_);
        file_[0] = L'\0';
    }

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
            *out = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    IFACEMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return n;
    }

    IFACEMETHODIMP OnStartBinding(DWORD, IBinding* binding) override {
        EnterCriticalSection(&lock_);
        binding_ = binding;
        bool abort = aborted_;
        LeaveCriticalSection(&lock_);
        return abort ? E_ABORT : S_OK;
    }
    IFACEMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP OnLowResource(DWORD) override { return S_OK; }
    // A slow server that keeps sending is stopped here once the caller gave up.
    IFACEMETHODIMP OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override {
        return aborted_ ? E_ABORT : S_OK;
    }
    IFACEMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override {
        EnterCriticalSection(&lock_);
        binding_.Reset();
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    IFACEMETHODIMP GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    IFACEMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
    IFACEMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    // On the download thread.
    void Run() {
        HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result_ =
            URLDownloadToCacheFileW(nullptr, url_.c_str(), file_, kCacheFileCapacity, 0, this);
        if (SUCCEEDED(init))
            CoUninitialize();
    }

    // On the caller's thread, when the wait ran out: the binding is asked to stop, which
    // ends the blocking download call on the other thread (measured under Wine: within a
    // few milliseconds, also when the server accepted and never answered).
    void Abort() {
        Microsoft::WRL::ComPtr<IBinding> binding;
        EnterCriticalSection(&lock_);
        aborted_ = true;
        binding = binding_;
        LeaveCriticalSection(&lock_);
        if (binding)
            binding->Abort();
    }

    HRESULT result() const { return result_; }
    const wchar_t* file() const { return file_; }
    // The reference on the library that the download thread drops when it ends.
    HMODULE module = nullptr;

private:
    ~DownloadJob() { DeleteCriticalSection(&lock_); }

    LONG refs_ = 1;
    std::wstring url_;
    CRITICAL_SECTION lock_;
    Microsoft::WRL::ComPtr<IBinding> binding_;
    volatile bool aborted_ = false;
    HRESULT result_ = E_PENDING;
    wchar_t file_[kCacheFileCapacity];
};

// The thread keeps the library loaded while it runs, so a download left behind after a
// timeout never returns into an unloaded module.
DWORD WINAPI DownloadThread(void* param) {
    auto* job = static_cast<DownloadJob*>(param);
    HMODULE module = job->module;
    job->Run();
    job->Release();
    if (module)
        FreeLibraryAndExitThread(module, 0);
    return 0;
}

} // namespace

bool FindCachedFile(const wchar_t* url, wchar_t* file, std::size_t capacity) {
    if (!file || capacity == 0)
        return false;
    file[0] = L'\0';
    if (!url || !*url)
        return false;
    // Start small and grow to what the cache says it needs.
    DWORD size = 80;
    std::vector<unsigned char> buffer;
    for (;;) {
        buffer.assign(size, 0);
        auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        if (size >= sizeof(DWORD))
            info->dwStructSize = size;
        DWORD needed = size;
        if (GetUrlCacheEntryInfoW(url, info, &needed)) {
            if (size < sizeof(INTERNET_CACHE_ENTRY_INFOW) || !info->lpszLocalFileName)
                return false;
            // The name points into the buffer; read no further than its end.
            const unsigned char* name =
                reinterpret_cast<const unsigned char*>(info->lpszLocalFileName);
            if (name < buffer.data() || name >= buffer.data() + buffer.size())
                return false;
            std::size_t limit =
                static_cast<std::size_t>(buffer.data() + buffer.size() - name) / sizeof(wchar_t);
            return CopyBounded(file, capacity, info->lpszLocalFileName, limit) && FileExists(file);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size ||
            needed > kMaxCacheEntrySize)
            return false;
        size = needed;
    }
}

HRESULT DownloadToCache(const wchar_t* url, wchar_t* file, std::size_t capacity, DWORD timeoutMs) {
    if (!file || capacity == 0)
        return E_INVALIDARG;
    file[0] = L'\0';
    if (!url || !*url)
        return E_INVALIDARG;
    auto* job = new (std::nothrow) DownloadJob(url);
    if (!job)
        return E_OUTOFMEMORY;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&DownloadThread), &job->module))
        job->module = nullptr;
    job->AddRef(); // the thread's reference
    UniqueHandle thread(CreateThread(nullptr, 0, DownloadThread, job, 0, nullptr));
    if (!thread) {
        HRESULT error = HRESULT_FROM_WIN32(GetLastError());
        if (job->module)
            FreeLibrary(job->module);
        job->Release();
        job->Release();
        return error;
    }
    HRESULT hr = E_ABORT;
    if (WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) {
        job->Abort();
        WaitForSingleObject(thread.get(), kAbortGraceMs); // left behind if it still hangs
    } else if (SUCCEEDED(job->result())) {
        hr = CopyBounded(file, capacity, job->file(), kCacheFileCapacity) ? S_OK : E_FAIL;
    } else {
        hr = job->result();
    }
    job->Release();
    return hr;
}

// GIF files up to this size are read whole to count their images before GDI+ decodes them.
constexpr DWORD kGifScanLimit = 4 * 1024 * 1024;

// Whether the file may hold several frames: its first bytes are a GIF's or a TIFF's, and a
// GIF (read whole unless it is very large) has more than one image in it. Decoding with GDI+
// is what costs, so still images and files that are no image are not decoded.
static bool MayBeAnimated(const wchar_t* path) {
    UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 8)
        return false;
    bool whole = size.QuadPart <= kGifScanLimit;
    std::vector<unsigned char> bytes(whole ? static_cast<std::size_t>(size.QuadPart) : 8);
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        !MayHoldSeveralFrames(bytes.data(), read))
        return false;
    if (bytes[0] != 'G' || !whole)
        return true; // TIFF, or a GIF too large to scan: GDI+ decides
    return CountGifImages(bytes.data(), read, 2) >= 2;
}

bool IsAnimatedImageFile(const wchar_t* path) {
    using namespace Gdiplus::DllExports;
    if (!path || !*path || !MayBeAnimated(path))
        return false;
    Gdiplus::GpImage* image = nullptr;
    if (GdipLoadImageFromFile(path, &image) != Gdiplus::Ok || !image)
        return false;
    bool animated = false;
    UINT dimensions = 0;
    if (GdipImageGetFrameDimensionsCount(image, &dimensions) == Gdiplus::Ok && dimensions > 0 &&
        dimensions <= 64) {
        std::vector<GUID> ids(dimensions);
        if (GdipImageGetFrameDimensionsList(image, ids.data(), dimensions) == Gdiplus::Ok) {
            for (const GUID& id : ids) {
                UINT frames = 0;
                if (GdipImageGetFrameCount(image, &id, &frames) == Gdiplus::Ok && frames > 1) {
                    animated = true;
                    break;
                }
            }
        }
    }
    GdipDisposeImage(image);
    return animated;
}

bool IsAnimatedImage(const wchar_t* url, ImageExamination& examination) {
    wchar_t file[kCacheFileCapacity];
    if (!FindCachedFile(url, file, kCacheFileCapacity)) {
        if (!examination.downloadUncached || examination.downloadBudgetMs == 0)
            return false;
        DWORD start = GetTickCount();
        HRESULT hr = DownloadToCache(url, file, kCacheFileCapacity,
                                     std::min(kDownloadTimeoutMs, examination.downloadBudgetMs));
        DWORD spent = GetTickCount() - start;
        examination.downloadBudgetMs -= std::min(spent, examination.downloadBudgetMs);
        if (FAILED(hr))
            return false;
    }
    return IsAnimatedImageFile(file);
}

} // namespace qv

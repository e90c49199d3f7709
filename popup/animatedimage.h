// Whether an image on a page is animated: its file is found in the browser's cache (or, when
// the user asks for it, downloaded into it) and its frames counted with GDI+.
#pragma once

#include <windows.h>

#include <cstddef>

namespace qv {

// Capacity of a cache file name, in characters.
constexpr std::size_t kCacheFileCapacity = 4096;

// A download that does not finish within this time is aborted; the walk of one page spends
// at most kDownloadBudgetMs on downloads in all.
constexpr DWORD kDownloadTimeoutMs = 3000;
constexpr DWORD kDownloadBudgetMs = 10000;

struct ImageExamination {
    bool downloadUncached = false;              // BlockUncachedImages
    DWORD downloadBudgetMs = kDownloadBudgetMs; // what is left of it; lowered by each download
};

// The local file of `url` in the WinINet cache, when there is an entry and its file exists.
bool FindCachedFile(const wchar_t* url, wchar_t* file, std::size_t capacity);

// Downloads `url` into the cache and gives the file's name. The download runs on a thread
// of its own and is aborted after `timeoutMs`: a server that never answers does not hold
// the browser window longer than that.
HRESULT DownloadToCache(const wchar_t* url, wchar_t* file, std::size_t capacity, DWORD timeoutMs);

// Whether the image file has more than one frame in any of its frame dimensions. GDI+ must
// be started. A file that is missing or not an image is not animated.
bool IsAnimatedImageFile(const wchar_t* path);

// The whole test for the image at `url`: cached file, else (when allowed and the budget is
// not spent) a download, then the frame count. GDI+ must be started.
bool IsAnimatedImage(const wchar_t* url, ImageExamination& examination);

} // namespace qv

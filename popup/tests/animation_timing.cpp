// Timing harness (not a test): the animation walk over a page of IMG elements whose images
// are all in the WinINet cache, with the real cache lookups and GDI+.
//   build/win32/wine-run build/win32/bin/animation_timing.exe [images] [distinct]
// `distinct` different addresses are used in turn (default: every image its own address).
#include "animatedimage.h"
#include "animationhiding.h"
#include "animationrules.h"
#include "host.h"
#include "listtiming.h"

#include <wininet.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace qvhost;

namespace {

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(QV_IMAGES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PutInCache(const std::wstring& url, const std::string& data) {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url.c_str(), 0, L"gif", file, 0))
        return false;
    FILE* f = _wfopen(file, L"wb");
    if (!f)
        return false;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    FILETIME zero = {};
    return CommitUrlCacheEntryW(url.c_str(), file, zero, zero, NORMAL_CACHE_ENTRY, nullptr, 0,
                                nullptr, nullptr) != FALSE;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int images = argc > 1 ? std::atoi(argv[1]) : 1000;
    int distinct = argc > 2 ? std::atoi(argv[2]) : images;
    if (images < 1 || distinct < 1 || distinct > images)
        return 2;
    CoInitialize(nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);

    // Half animated 16 x 16 GIFs, half single-frame ones, all cached.
    std::string anim = ReadFixture("anim16.gif"), still = ReadFixture("still.gif");
    std::string base = "http://timing" + std::to_string(GetTickCount()) + ".example.com/img";
    std::string html;
    for (int i = 0; i < distinct; ++i) {
        std::string url = base + std::to_string(i) + ".gif";
        if (!PutInCache(std::wstring(url.begin(), url.end()), i % 2 ? still : anim)) {
            std::printf("cannot cache %s\n", url.c_str());
            return 1;
        }
    }
    for (int i = 0; i < images; ++i)
        html += "<img src=" + base + std::to_string(i % distinct) + ".gif width=20 height=20>\n";

    BrowserWindow window;
    ComPtr<CWebBrowser> browser = Adopt(new (std::nothrow) CWebBrowser(&window, true));
    ComPtr<CDocument> document = Adopt(new (std::nothrow) CDocument(
        browser.Get(), L"http://timing.example.com/", ParseHtml(html)));
    ComPtr<IHTMLDocument2> page;
    document.As(&page);

    // The parts: the walk alone (no image examined), the cache lookups, the GDI+ reads.
    std::vector<double> walk, full, lookups, frames;
    int hidden = 0;
    for (int run = 0; run < 7; ++run) {
        double t0 = qvtest::NowMicroseconds();
        qv::HideAnimationsInDocument(page.Get(), qv::kHideAnimatedImages,
                                     [](const wchar_t*) { return false; });
        double t1 = qvtest::NowMicroseconds();
        std::map<std::wstring, bool> verdicts; // as HideAnimations keeps them per walk
        qv::ImageExamination exam;
        qv::HideAnimationsInDocument(page.Get(), qv::kHideAnimatedImages, [&](const wchar_t* u) {
            auto known = verdicts.find(u);
            if (known != verdicts.end())
                return known->second;
            bool animated = qv::IsAnimatedImage(u, exam);
            verdicts.emplace(u, animated);
            return animated;
        });
        double t2 = qvtest::NowMicroseconds();
        wchar_t file[qv::kCacheFileCapacity];
        std::vector<std::wstring> files;
        for (int i = 0; i < distinct; ++i) {
            std::string url = base + std::to_string(i) + ".gif";
            if (qv::FindCachedFile(std::wstring(url.begin(), url.end()).c_str(), file,
                                   qv::kCacheFileCapacity))
                files.push_back(file);
        }
        double t3 = qvtest::NowMicroseconds();
        hidden = 0;
        for (const auto& f : files)
            hidden += qv::IsAnimatedImageFile(f.c_str()) ? 1 : 0;
        double t4 = qvtest::NowMicroseconds();
        walk.push_back((t1 - t0) / 1000);
        full.push_back((t2 - t1) / 1000);
        lookups.push_back((t3 - t2) / 1000);
        frames.push_back((t4 - t3) / 1000);
    }
    std::printf("%d IMG elements, %d addresses (%d animated), median of 7 runs:\n", images,
                distinct, hidden);
    std::printf("  walk without examining images   %8.2f ms\n", Median(walk));
    std::printf("  walk with the images examined   %8.2f ms\n", Median(full));
    std::printf("  cache lookups alone             %8.2f ms\n", Median(lookups));
    std::printf("  GDI+ frame counts alone         %8.2f ms\n", Median(frames));
    page.Reset();
    document.Reset();
    browser.Reset();
    Gdiplus::GdiplusShutdown(token);
    CoUninitialize();
    return 0;
}

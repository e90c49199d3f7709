// The image test against the real WinINet cache, URL moniker downloads from a loopback
// server in this process, and GDI+ reading the fixture images (images/make-images.sh).
#include <winsock2.h>

#include "animatedimage.h"

#include <wininet.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace qv;

namespace {

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(QV_IMAGES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A unique address per run, so entries left by an earlier run are never found.
std::wstring Url(const std::wstring& host, const std::wstring& name) {
    static const DWORD run = GetTickCount();
    return L"http://" + host + L"/" + std::to_wstring(run) + L"/" + name;
}

// Puts `data` into the cache as the entry of `url`; gives the entry's file.
std::wstring CacheFile(const std::wstring& url, const std::string& data) {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url.c_str(), 0, L"gif", file, 0))
        return L"";
    FILE* f = _wfopen(file, L"wb");
    if (!f)
        return L"";
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    FILETIME zero = {};
    if (!CommitUrlCacheEntryW(url.c_str(), file, zero, zero, NORMAL_CACHE_ENTRY, nullptr, 0,
                              nullptr, nullptr))
        return L"";
    return file;
}

class AnimatedImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token_, &input, nullptr));
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token_); }
    static ULONG_PTR token_;
};
ULONG_PTR AnimatedImage::token_ = 0;

TEST_F(AnimatedImage, CachedFilesByTheirFrames) {
    struct Case {
        const char* fixture;
        bool animated;
    } cases[] = {
        {"anim16.gif", true},    {"anim15x100.gif", true}, {"still.gif", false},
        {"photo.jpg", false},    {"truncated.gif", false}, {"empty.gif", false},
        {"notimage.gif", false},
    };
    for (const Case& c : cases) {
        std::string data = ReadFixture(c.fixture);
        ASSERT_TRUE(!data.empty() || std::string(c.fixture) == "empty.gif") << c.fixture;
        std::wstring url =
            Url(L"cache.example.com", std::wstring(c.fixture, c.fixture + strlen(c.fixture)));
        ASSERT_FALSE(CacheFile(url, data).empty()) << c.fixture;
        ImageExamination exam;
        EXPECT_EQ(c.animated, IsAnimatedImage(url.c_str(), exam)) << c.fixture;
        EXPECT_EQ(kDownloadBudgetMs, exam.downloadBudgetMs) << "nothing downloaded";
    }
}

TEST_F(AnimatedImage, CacheLookupGrowsItsBufferAndChecksTheFile) {
    std::string anim = ReadFixture("anim16.gif");
    // An address far longer than the first 80-byte buffer.
    std::wstring longUrl = Url(L"long.example.com", std::wstring(1500, L'a') + L".gif");
    std::wstring file = CacheFile(longUrl, anim);
    ASSERT_FALSE(file.empty());
    wchar_t found[kCacheFileCapacity];
    ASSERT_TRUE(FindCachedFile(longUrl.c_str(), found, kCacheFileCapacity));
    EXPECT_EQ(file, found);
    // Too small a buffer for the name: not found rather than cut.
    wchar_t tiny[8];
    EXPECT_FALSE(FindCachedFile(longUrl.c_str(), tiny, 8));
    EXPECT_EQ(L'\0', tiny[0]);

    // An entry whose file is gone counts as not cached.
    std::wstring goneUrl = Url(L"gone.example.com", L"anim.gif");
    std::wstring goneFile = CacheFile(goneUrl, anim);
    ASSERT_TRUE(DeleteFileW(goneFile.c_str()));
    EXPECT_FALSE(FindCachedFile(goneUrl.c_str(), found, kCacheFileCapacity));
    ImageExamination exam;
    EXPECT_FALSE(IsAnimatedImage(goneUrl.c_str(), exam));

    EXPECT_FALSE(
        FindCachedFile(Url(L"never.example.com", L"x.gif").c_str(), found, kCacheFileCapacity));
    EXPECT_FALSE(FindCachedFile(L"", found, kCacheFileCapacity));
    EXPECT_FALSE(FindCachedFile(nullptr, found, kCacheFileCapacity));
    EXPECT_FALSE(IsAnimatedImageFile(L"C:\\no\\such\\file.gif"));
}

// A loopback web server on a port the system picks: it answers every request with `body`,
// or, when `hang` is set, accepts and never answers.
class LoopbackServer {
public:
    LoopbackServer(std::string body, bool hang) : body_(std::move(body)), hang_(hang) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 8);
        int length = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        closesocket(listen_);
        thread_.join();
        WSACleanup();
    }
    std::wstring Url(const std::wstring& name) const {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/" +
               std::to_wstring(GetTickCount()) + name;
    }
    int requests() const { return requests_; }

private:
    void Serve() {
        for (;;) {
            SOCKET c = accept(listen_, nullptr, nullptr);
            if (c == INVALID_SOCKET)
                return;
            char request[4096];
            recv(c, request, sizeof request, 0);
            ++requests_;
            if (hang_) {
                while (!stop_)
                    Sleep(20);
            } else {
                std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n"
                                    "Content-Length: " +
                                    std::to_string(body_.size()) + "\r\n\r\n" + body_;
                send(c, reply.data(), static_cast<int>(reply.size()), 0);
            }
            closesocket(c);
        }
    }
    std::string body_;
    bool hang_;
    SOCKET listen_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

TEST_F(AnimatedImage, UncachedImagesAreDownloadedOnlyWhenAsked) {
    LoopbackServer server(ReadFixture("anim16.gif"), false);
    ImageExamination off;
    EXPECT_FALSE(IsAnimatedImage(server.Url(L"a.gif").c_str(), off));
    EXPECT_EQ(0, server.requests());

    ImageExamination on;
    on.downloadUncached = true;
    std::wstring url = server.Url(L"b.gif");
    EXPECT_TRUE(IsAnimatedImage(url.c_str(), on));
    EXPECT_EQ(1, server.requests());
    EXPECT_LT(on.downloadBudgetMs, kDownloadBudgetMs + 1);
    // Now in the cache: found without the option.
    EXPECT_TRUE(IsAnimatedImage(url.c_str(), off));
    EXPECT_EQ(1, server.requests());

    // A spent budget downloads nothing more.
    ImageExamination spent;
    spent.downloadUncached = true;
    spent.downloadBudgetMs = 0;
    EXPECT_FALSE(IsAnimatedImage(server.Url(L"c.gif").c_str(), spent));
    EXPECT_EQ(1, server.requests());
}

TEST_F(AnimatedImage, DownloadFromAServerThatNeverAnswersIsAborted) {
    LoopbackServer server("", true);
    wchar_t file[kCacheFileCapacity];
    DWORD start = GetTickCount();
    HRESULT hr = DownloadToCache(server.Url(L"hang.gif").c_str(), file, kCacheFileCapacity, 500);
    DWORD took = GetTickCount() - start;
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(L'\0', file[0]);
    EXPECT_GE(took, 450u);
    EXPECT_LT(took, 500u + 1000u + 300u) << "the wait and the grace after the abort";

    // The budget of a walk bounds the sum of its downloads.
    ImageExamination exam;
    exam.downloadUncached = true;
    exam.downloadBudgetMs = 700;
    start = GetTickCount();
    EXPECT_FALSE(IsAnimatedImage(server.Url(L"h1.gif").c_str(), exam));
    EXPECT_FALSE(IsAnimatedImage(server.Url(L"h2.gif").c_str(), exam));
    EXPECT_FALSE(IsAnimatedImage(server.Url(L"h3.gif").c_str(), exam));
    EXPECT_EQ(0u, exam.downloadBudgetMs);
    EXPECT_LT(GetTickCount() - start, 700u + 2 * 1000u + 300u);
}

TEST_F(AnimatedImage, DownloadWithNoServerFailsQuickly) {
    // A port that was free a moment ago: nothing listens there.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    closesocket(s);
    std::wstring url = L"http://127.0.0.1:" + std::to_wstring(ntohs(a.sin_port)) + L"/x.gif";
    wchar_t file[kCacheFileCapacity];
    DWORD start = GetTickCount();
    EXPECT_TRUE(FAILED(DownloadToCache(url.c_str(), file, kCacheFileCapacity, 3000)));
    EXPECT_LT(GetTickCount() - start, 3000u) << "refused at once, not timed out";
    EXPECT_EQ(E_INVALIDARG, DownloadToCache(nullptr, file, kCacheFileCapacity, 10));
    EXPECT_EQ(E_INVALIDARG, DownloadToCache(L"", file, kCacheFileCapacity, 10));
    WSACleanup();
}

} // namespace

// The network as the add-on sees it: the WinINet cache that pages' files are found in, and a
// loopback web server for files that are not in the cache.
#include <winsock2.h>

#include "host.h"

#include <wininet.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace qvhost {

namespace {

// A file path from the scenario: %VARIABLES% expanded, relative to the scenario's folder.
std::string ScenarioPath(Host& h, const std::string& path) {
    // A path counts as absolute when its second character is a colon (a drive letter) or it starts
    // with a slash or backslash. Anything else, a one-character name included, is appended as is
    // to the scenario folder.
    std::string p = ExpandPath(path);
    if (p.size() > 1 && (p[1] == ':' || p[0] == '\\' || p[0] == '/'))
        return p;
    return h.scenarioDir_ + p;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    // Binary mode keeps the bytes unchanged for the cache and for the HTTP body; false only when
    // the file cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

const char* ContentType(const std::string& path) {
    // The extension runs from the last dot and is lowercased, so "A.JPG" gives image/jpeg; a name
    // with no dot gives an empty extension and falls through to octet-stream.
    std::string ext =
        ToLower(path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.')));
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".swf")
        return "application/x-shockwave-flash";
    if (ext == ".html" || ext == ".htm")
        return "text/html";
    return "application/octet-stream";
}

// Serves the files of one folder on 127.0.0.1, on a port the system picks, one request per
// connection, from a thread of its own.
class LoopbackServer {
public:
    bool Start(const std::string& folder) {
        folder_ = folder;
        WSADATA wsa;
        // started_ is set right after WSAStartup succeeds, so the destructor's WSACleanup balances
        // it even if a later step fails.
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            return false;
        started_ = true;
        listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // A zeroed address means port 0, so the system picks a free port, and getsockname then
        // reads the chosen port back.
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof a;
        if (listen_ == INVALID_SOCKET ||
            bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listen_, 16) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        // The thread runs until accept fails, which is what closing listen_ in the destructor
        // causes.
        thread_ = std::thread([this] { Serve(); });
        return true;
    }
    ~LoopbackServer() {
        // Closing the listening socket first makes the blocked accept fail, so the join below
        // returns; WSACleanup comes last because the sockets need Winsock until then.
        if (listen_ != INVALID_SOCKET)
            closesocket(listen_);
        if (thread_.joinable())
            thread_.join();
        if (started_)
            WSACleanup();
    }
    int port() const { return port_; }
    int Served(const std::string& path) {
        // The lock guards served_ against the server thread. Counts are keyed by the full request
        // target, query included, so "/a.gif?v=1" and "/a.gif" are counted apart; unknown paths
        // give 0.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = served_.find(path);
        return it == served_.end() ? 0 : it->second;
    }

private:
    void Serve() {
        for (;;) {
            SOCKET c = accept(listen_, nullptr, nullptr);
            if (c == INVALID_SOCKET)
                return;
            Answer(c);
            closesocket(c);
        }
    }
    void Answer(SOCKET c) {
        std::string request;
        char buffer[2048];
        // Reads only up to the blank line that ends the headers, capped at 16384 bytes; a closed
        // or failed connection stops the loop early.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            int n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The target lies between the first two spaces, e.g. "GET /img/a.gif?v=2 HTTP/1.0" gives
        // "/img/a.gif?v=2"; without a second space the path is empty and the answer is 404.
        std::size_t start = request.find(' ');
        std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        std::string path =
            end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
        std::string file = path.substr(0, path.find('?'));
        std::string body;
        // folder_ has its trailing separators removed, so "/a.gif" joins it cleanly; targets with
        // "..", a backslash or no leading slash are never read.
        bool found = !file.empty() && file[0] == '/' && file.find("..") == std::string::npos &&
                     file.find('\\') == std::string::npos && ReadWholeFile(folder_ + file, body);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Every request is counted, those answered 404 included.
            ++served_[path];
        }
        std::string reply =
            found ? "HTTP/1.0 200 OK\r\nContent-Type: " + std::string(ContentType(file)) + "\r\n"
                  : "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n";
        if (!found)
            body = "<html><body>not found</body></html>";
        // Content-Length with Connection: close matches the loop, which answers one request and
        // closes.
        reply += "Content-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body;
        send(c, reply.data(), static_cast<int>(reply.size()), 0);
    }

    std::string folder_;
    SOCKET listen_ = INVALID_SOCKET;
    int port_ = 0;
    bool started_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int> served_;
};

// At most one server exists; resetting the pointer stops it and joins its thread.
std::unique_ptr<LoopbackServer> g_server;

// The file is read first, CreateUrlCacheEntryW then names a local file, the bytes are written
// there, and the commit registers that file under the address. Each path returns true, failures
// included, after reporting through Fail.
bool CacheFile(Host& h, const Words& a) {
    std::wstring url = Widen(a[1]);
    std::string path = ScenarioPath(h, a[2]);
    std::string data;
    if (!ReadWholeFile(path, data)) {
        h.Fail("cannot read %s", path.c_str());
        return true;
    }
    wchar_t file[MAX_PATH] = {};
    // Zero times are passed as the expiry and last-modified times of the entry.
    FILETIME zero = {};
    FILE* f = nullptr;
    if (!CreateUrlCacheEntryW(url.c_str(), 0, nullptr, file, 0) || !(f = _wfopen(file, L"wb"))) {
        h.Fail("cannot make a cache entry for %s (error %lu)", a[1].c_str(), GetLastError());
        return true;
    }
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    if (!CommitUrlCacheEntryW(url.c_str(), file, zero, zero, NORMAL_CACHE_ENTRY, nullptr, 0,
                              nullptr, nullptr)) {
        h.Fail("cannot put %s into the cache (error %lu)", a[1].c_str(), GetLastError());
        return true;
    }
    h.Log("%s is in the cache (%u bytes)", a[1].c_str(), static_cast<unsigned>(data.size()));
    return true;
}

bool Uncache(Host& h, const Words& a) {
    // Never fails; the log says whether an entry was there.
    bool removed = DeleteUrlCacheEntryW(Widen(a[1]).c_str()) != FALSE;
    h.Log("%s %s", a[1].c_str(), removed ? "removed from the cache" : "was not in the cache");
    return true;
}

bool Serve(Host& h, const Words& a) {
    std::string folder = ScenarioPath(h, a[1]);
    // Trailing separators are stripped so that request paths, which start with '/', join the
    // folder cleanly.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    // The old server is stopped before the new one starts; if Start fails, g_server stays empty
    // and serverAddress_ keeps its old value.
    g_server.reset();
    auto server = std::make_unique<LoopbackServer>();
    if (!server->Start(folder)) {
        h.Fail("cannot start the loopback web server");
        return true;
    }
    // This is what $SERVER expands to in WithServer.
    h.serverAddress_ = "http://127.0.0.1:" + std::to_string(server->port());
    g_server = std::move(server);
    h.Log("serving %s at %s", a[1].c_str(), h.serverAddress_.c_str());
    return true;
}

bool StopServing(Host& h, const Words&) {
    StopLoopbackServer(h, false); // $SERVER still names where it was
    h.Log("the loopback web server stopped");
    return true;
}

bool ExpectServed(Host& h, const Words& a) {
    long want = 0;
    ParseLong(a[3], want);
    // Without a running server every count is 0, so an expected 0 still passes after stop-serving.
    int got = g_server ? g_server->Served(a[2]) : 0;
    if (got != want)
        h.Fail("the server answered %d request%s for %s, expected %ld", got, got == 1 ? "" : "s",
               a[2].c_str(), want);
    return true;
}

const CommandRow kRows[] = {
    {"cache-file", "ADDRESS FILE", kAnytime, CacheFile},
    {"uncache", "ADDRESS", kAnytime, Uncache},
    {"serve", "FOLDER", kAnytime, Serve},
    {"stop-serving", "", kAnytime, StopServing},
    {"expect served", "PATH N", kAnytime, ExpectServed},
};

} // namespace

// With forgetAddress false, serverAddress_ stays set and $SERVER still expands.
void StopLoopbackServer(Host& h, bool forgetAddress) {
    g_server.reset();
    if (forgetAddress)
        h.serverAddress_.clear();
}

std::string Host::WithServer(const std::string& text) const {
    if (serverAddress_.empty())
        return text;
    std::string out = text;
    for (std::size_t at = out.find("$SERVER"); at != std::string::npos;
         at = out.find("$SERVER", at + serverAddress_.size()))
        out.replace(at, 7, serverAddress_);
    return out;
}

CommandTable NetCommands() {
    return TableOf(kRows);
}

} // namespace qvhost

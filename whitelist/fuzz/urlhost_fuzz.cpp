// The host the product takes from an address is the host a separate, plain reference split
// finds, decoded; a host no host name may be is never used; and a white-list match on a
// host entry only ever happens for that host.
#include "urlmatch.h"

#include "url.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Hex(char c) {
    const std::string digits = "0123456789abcdef0123456789ABCDEF";
    std::size_t at = digits.find(c);
    return at == std::string::npos ? -1 : static_cast<int>(at % 16);
}

std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// scheme ":" "//" [user-info "@"] host [":" port] ["/" or "\" or "?" or "#" ...]
// Returns false when there is no host to take.
bool ReferenceHost(const std::string& url, std::string& host) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)url[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        if (!std::isalnum((unsigned char)url[i]) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return false;
    }
    if (url.compare(colon + 1, 2, "//") != 0)
        return false;
    std::string authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    std::size_t close = authority.find(']');
    if (!authority.empty() && authority[0] == '[' && close != std::string::npos) {
        // A bracketed literal is the whole host, followed by nothing or by a port.
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size() && authority[close + 1] != ':')
            host = "[invalid";
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = Decode(host);
    return true;
}

// No separator, space, control character or bracket in a host, and a colon only inside an
// enclosing "[...]" literal.
bool Acceptable(const std::string& host) {
    if (host.size() > qv::kUrlHostMax)
        return false;
    bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    std::string inner = bracketed ? host.substr(1, host.size() - 2) : host;
    for (char c : inner) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || (c != '\0' && std::strchr(" /\\@#?[]", c)) ||
            (c == ':' && !bracketed))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::EntrySet* entries = [] {
        auto* set = new qv::EntrySet;
        for (const char* e : {"bank.example", "white.example"})
            set->Insert(e);
        return set;
    }();
    const std::string url(reinterpret_cast<const char*>(data), size);

    std::string expected;
    if (!ReferenceHost(url, expected) || !Acceptable(expected))
        expected.clear();
    char host[qv::kUrlHostMax + 1];
    qv::SiteHostOfUrl(url, host, sizeof host);
    if (expected.size() != std::strlen(host) || expected != host)
        std::abort();

    // The matching takes the text from its first "http://" (or "https://"), else puts
    // "http://" in front; a host entry covers the address only when it is that host.
    std::size_t at = url.find("http://");
    if (at == std::string::npos)
        at = url.find("https://");
    const std::string matched = at == std::string::npos ? "http://" + url : url.substr(at);
    if (qv::IsUrlCovered(*entries, url)) {
        std::string matchedHost;
        if (!ReferenceHost(matched, matchedHost) || !Acceptable(matchedHost) ||
            !entries->Contains(matchedHost.c_str()))
            std::abort();
    }
    return 0;
}

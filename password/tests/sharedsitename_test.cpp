#include "sharedsitename.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

// Expected answers from the public suffix list's own rules and test cases, worked out by
// hand: registrable domain = public suffix + one label; shared = base site name (last two
// labels) shorter than that, or a numeric address with more than two labels.
TEST(SharedSiteName, HostsFromTheListsOwnCases) {
    struct Case {
        const char* host;
        const char* registrable; // "" when the host is itself a public suffix
        bool shared;
    } cases[] = {
        {"example.com", "example.com", false},
        {"shop.example.com", "example.com", false},
        {"localhost", "", false},
        {"shop.example.co.uk", "example.co.uk", true},
        {"example.co.uk", "example.co.uk", true},
        {"Shop.Example.CO.UK", "example.co.uk", true},
        {"co.uk", "", false},
        // *.ck with the exception !www.ck
        {"a.b.ck", "a.b.ck", true},
        {"b.ck", "", false},
        {"www.ck", "www.ck", false},
        {"x.www.ck", "www.ck", false},
        // *.kawasaki.jp with the exception !city.kawasaki.jp
        {"a.b.kawasaki.jp", "a.b.kawasaki.jp", true},
        {"b.kawasaki.jp", "", false},
        {"kawasaki.jp", "", false}, // a wildcard's own name counts as a public suffix
        {"city.kawasaki.jp", "city.kawasaki.jp", true},
        {"www.city.kawasaki.jp", "city.kawasaki.jp", true},
        // the private section
        {"user.github.io", "user.github.io", true},
        {"github.io", "", false},
        // internationalized names in their ASCII form: 公司.cn and 食狮.公司.cn
        {"xn--85x722f.xn--55qx5d.cn", "xn--85x722f.xn--55qx5d.cn", true},
        {"shop.xn--85x722f.xn--55qx5d.cn", "xn--85x722f.xn--55qx5d.cn", true},
        {"xn--55qx5d.cn", "", false},
        {"www.example.xn--mgbaam7a8h", "example.xn--mgbaam7a8h", false},
        // names that are no domain names at all
        {"", "", false},
        {"example..com", "", false},
        {".example.com", "", false},
    };
    for (const Case& c : cases) {
        std::size_t length = RegistrableDomainLength(c.host, 1024);
        std::string host = c.host;
        for (char& ch : host)
            ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        EXPECT_EQ(c.registrable, host.substr(host.size() - length)) << c.host;
        EXPECT_EQ(c.shared, IsBaseSiteNameShared(c.host)) << c.host;
    }
}

TEST(SharedSiteName, NumericAddresses) {
    struct Case {
        const char* host;
        bool numeric;
        bool shared;
    } cases[] = {
        {"192.168.0.1", true, true},
        {"10.0.0.1", true, true},
        {"0x7f.0.0.1", true, true},
        {"127.1", true, false}, // the base site name is the whole address
        {"[2001:db8::1]", true, false},
        {"[::ffff:192.168.0.1]", true, true},
        {"1.2.3.example", false, false},
        {"example.123", true, false}, // two labels: the base site name is the whole host
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.numeric, IsNumericHost(c.host, 1024)) << c.host;
        EXPECT_EQ(c.shared, IsBaseSiteNameShared(c.host)) << c.host;
    }
}

TEST(SharedSiteName, UnterminatedAndOverlongHostsAreBounded) {
    char host[300];
    std::memset(host, 'a', sizeof host);
    host[100] = '.';
    host[200] = '.';
    EXPECT_EQ(0u, RegistrableDomainLength(host, sizeof host)); // no terminator within 300
    host[sizeof host - 1] = '\0';
    EXPECT_EQ(0u, RegistrableDomainLength(host, sizeof host)); // longer than any DNS name
    EXPECT_FALSE(IsBaseSiteNameShared(host));
    EXPECT_NE(nullptr, std::strstr(SuffixListVersion(), "sha256"));
}

} // namespace
} // namespace qv

// The built-in suffix table against libpsl, the library browsers use for the same question,
// loaded from the same list file: every rule of the list and a few thousand generated hosts.
#include "sharedsitename.h"

#include <gtest/gtest.h>
#include <idn2.h>
#include <libpsl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// SetUp loads the list into a fresh libpsl context and TearDown frees it, so each test starts from
// its own context and the two tests share no state.
class AgainstLibpsl : public ::testing::Test {
protected:
    void SetUp() override {
        psl_ = psl_load_file(QV_SUFFIX_LIST_FILE);
        // A list file that cannot be loaded stops the test here, before Agrees could be handed a
        // null context.
        ASSERT_NE(nullptr, psl_) << QV_SUFFIX_LIST_FILE;
    }
    void TearDown() override { psl_free(psl_); }

    // Compares the registrable domain of `host` with libpsl's; false on a difference.
    bool Agrees(const std::string& host) {
        // libpsl gives null when the host has no registrable domain, for example when it is itself
        // a public suffix; that case counts as length 0, the length RegistrableDomainLength
        // reports for it.
        const char* expected = psl_registrable_domain(psl_, host.c_str());
        std::size_t expectedLength = expected ? std::strlen(expected) : 0;
        // Only lengths are compared, as the registrable domain is taken to be the tail of the
        // host; 1024 bounds how far the host is read.
        std::size_t length = RegistrableDomainLength(host.c_str(), 1024);
        EXPECT_EQ(expectedLength, length) << host << " libpsl: " << (expected ? expected : "-");
        return expectedLength == length;
    }

    psl_ctx_t* psl_ = nullptr;
};

// A rule's name in ASCII as a resolver would look it up; empty when IDNA refuses it.
std::string AsciiName(const std::string& name) {
    char* out = nullptr;
    // Any IDNA error yields an empty string, which EveryRuleOfTheList counts as refused and
    // GeneratedHosts simply skips.
    if (idn2_to_ascii_8z(name.c_str(), &out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK)
        return "";
    std::string ascii = out;
    idn2_free(out);
    return ascii;
}

std::vector<std::string> RulesOf(const char* path) {
    // Each line is cut at its first space, tab or carriage return so only the rule remains; blank
    // lines and lines starting with // are dropped, and a file that cannot be opened gives no
    // rules.
    std::ifstream in(path);
    std::vector<std::string> rules;
    for (std::string line; std::getline(in, line);) {
        std::size_t end = line.find_first_of(" \t\r");
        if (end != std::string::npos)
            line.resize(end);
        if (!line.empty() && line.compare(0, 2, "//") != 0)
            rules.push_back(line);
    }
    return rules;
}

TEST_F(AgainstLibpsl, EveryRuleOfTheList) {
    std::vector<std::string> rules = RulesOf(QV_SUFFIX_LIST_FILE);
    ASSERT_GT(rules.size(), 5000u);
    std::size_t refused = 0, differences = 0;
    for (const std::string& rule : rules) {
        std::string name = rule;
        // An exception rule loses its '!' so the named host itself is tested; a wildcard rule such
        // as *.ck has its star replaced by w, giving w.ck, a concrete host under the wildcard.
        if (name[0] == '!')
            name.erase(0, 1);
        else if (name.compare(0, 2, "*.") == 0)
            name.replace(0, 1, "w");
        std::string ascii = AsciiName(name);
        if (ascii.empty()) {
            ++refused;
            continue;
        }
        // Each rule is tried bare and with one and with two labels in front, covering the suffix
        // itself, a name one label below it and a subdomain of that.
        for (const std::string& host : {ascii, "a." + ascii, "b.a." + ascii})
            differences += Agrees(host) ? 0 : 1;
        // FAIL returns from the test once more than 20 hosts differ, keeping the output readable.
        if (differences > 20)
            FAIL() << "too many differences";
    }
    // At most nine rules may be refused by IDNA conversion.
    EXPECT_LT(refused, 10u);
    EXPECT_EQ(0u, differences);
}

TEST_F(AgainstLibpsl, GeneratedHosts) {
    std::vector<std::string> rules = RulesOf(QV_SUFFIX_LIST_FILE);
    // The pool starts with fixed labels and gains every label of every rule in ASCII form, a
    // wildcard's star excepted.
    std::vector<std::string> labels = {"www", "shop", "example", "a", "city", "xn--55qx5d"};
    for (const std::string& rule : rules) {
        std::string ascii = AsciiName(rule[0] == '!' ? rule.substr(1) : rule);
        for (std::size_t start = 0, dot; !ascii.empty(); start = dot + 1) {
            dot = ascii.find('.', start);
            std::string label = ascii.substr(start, dot - start);
            if (label != "*")
                labels.push_back(label);
            if (dot == std::string::npos)
                break;
        }
    }
    // A fixed seed makes the 5000 hosts the same on every run, so any difference can be
    // reproduced.
    std::mt19937 random(1968);
    std::size_t differences = 0;
    for (int i = 0; i < 5000 && differences < 20; ++i) {
        std::string host;
        // Each host has one to five labels drawn from the pool: a count of 3 with picks shop, co
        // and uk gives shop.co.uk.
        int count = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < count; ++k)
            host += (k ? "." : "") + labels[random() % labels.size()];
        differences += Agrees(host) ? 0 : 1;
    }
    EXPECT_EQ(0u, differences);
}

} // namespace
} // namespace qv

#include "historyappend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace qv {
namespace {

// A history of `size` bytes on the heap with nothing after it, so the address sanitizer
// reports any access past its end.
class History {
public:
    explicit History(std::size_t size, const std::string& text = "")
        : size_(size), bytes_(new char[size]()) {
        std::memcpy(bytes_.get(), text.data(), std::min(text.size(), size));
    }
    bool Append(const std::string& line, LeadBytePredicate lead = nullptr) {
        return AppendHistoryLine(bytes_.get(), size_, line.data(), line.size(), lead);
    }
    std::string Text() const { return std::string(bytes_.get(), strnlen(bytes_.get(), size_)); }
    std::string Bytes() const { return std::string(bytes_.get(), size_); }

private:
    std::size_t size_;
    std::unique_ptr<char[]> bytes_;
};

TEST(HistoryAppend, DuplicateRules) {
    struct Case {
        const char* listed;
        const char* line;
        bool added;
    } cases[] = {
        {"", "http://a.example/\n", true},
        {"http://a.example/\n", "http://b.example/\n", true},
        {"http://a.example/\n", "http://a.example/\n", false},
        // The tail of a longer listed address counts as listed.
        {"http://www.a.example/\n", "a.example/\n", false},
        // A prefix of a listed address is not listed.
        {"http://a.example/page\n", "http://a.example/\n", true},
        {"http://a.example/\nhttp://b.example/\n", "http://b.example/\n", false},
    };
    for (const Case& c : cases) {
        History history(8196, c.listed);
        EXPECT_EQ(c.added, history.Append(c.line)) << c.listed << " + " << c.line;
        EXPECT_EQ(std::string(c.listed) + (c.added ? c.line : ""), history.Text());
    }
}

TEST(HistoryAppend, SamePageTwiceIsListedOnce) {
    History history(8196);
    EXPECT_TRUE(history.Append("http://pop.example/\n"));
    EXPECT_FALSE(history.Append("http://pop.example/\n"));
    EXPECT_EQ("http://pop.example/\n", history.Text());
}

TEST(HistoryAppend, CapacityLeavesRoomForTheTerminator) {
    // 16 bytes holding 11 of text: a line is added only while text and line stay below 16.
    History fits(16, "0123456789\n");
    EXPECT_TRUE(fits.Append("abc\n")); // 15 bytes; the 16th is the terminator
    EXPECT_EQ(std::string("0123456789\nabc\n") + '\0', fits.Bytes());
    History full(16, "0123456789\n");
    EXPECT_FALSE(full.Append("abcd\n")); // 16 bytes: no room for the terminator
    EXPECT_EQ("0123456789\n", full.Text());
}

TEST(HistoryAppend, AddressesOfAnyLengthNeverWritePastTheRegion) {
    for (std::size_t length : {8194u, 8195u, 8196u, 10000u, 100000u}) {
        History history(8196);
        std::string line = std::string(length - 1, 'x') + "\n";
        EXPECT_EQ(length < 8196, history.Append(line)) << length;
        if (length >= 8196) {
            EXPECT_EQ(std::string(8196, '\0'), history.Bytes());
        }
    }
}

TEST(HistoryAppend, TextWithoutTerminatorIsNeverReadPastTheEnd) {
    History history(8196, std::string(8196, 'x'));
    EXPECT_FALSE(history.Append("http://a.example/\n"));
    EXPECT_EQ(std::string(8196, 'x'), history.Bytes());
}

TEST(HistoryAppend, MatchesStartAtCharacterBoundaries) {
    auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0x9F; };
    // "\x81\x41" is one two-byte character; "Ab\n" would match only at its second byte.
    const std::string listed = "\x81"
                               "Ab\n";
    History bytewise(64, listed);
    EXPECT_FALSE(bytewise.Append("Ab\n"));
    History multibyte(64, listed);
    EXPECT_TRUE(multibyte.Append("Ab\n", lead));
    History whole(64, listed);
    EXPECT_FALSE(whole.Append("\x81"
                              "Ab\n",
                              lead));
}

} // namespace
} // namespace qv

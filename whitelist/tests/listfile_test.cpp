#include "listfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

std::vector<std::string> Entries(const EntrySet& set) {
    return {set.begin(), set.end()};
}

std::vector<std::string> Parse(std::string_view bytes) {
    EntrySet set;
    ParseListFile(bytes, set);
    return Entries(set);
}

TEST(ListFile, WritesHeaderAndSortedEntriesWithCrLf) {
    EntrySet set;
    EXPECT_EQ(std::string("\x23\x71\x6D\x72\x0D\x0D\x0A", 7), FormatListFile(set));
    set.Insert("b.com");
    set.Insert("a.com");
    set.Insert("a.com");
    EXPECT_EQ(std::string("#qmr\r\r\na.com\r\nb.com\r\n"), FormatListFile(set));
    // An entry with a line feed comes out as a text-mode stream writes it.
    set.Insert("x\ny");
    EXPECT_EQ(std::string("#qmr\r\r\na.com\r\nb.com\r\nx\r\ny\r\n"), FormatListFile(set));
}

TEST(ListFile, ReadsHandEditedFiles) {
    using V = std::vector<std::string>;
    const std::string longLine(600, 'q');
    const struct {
        const char* what;
        std::string bytes;
        V entries;
    } cases[] = {
        {"header only", "#qmr\r\r\n", V{}},
        {"empty file", "", V{}},
        {"header with CR LF, comments, blanks, spaces",
         "#qmr\r\n  Example.COM  # my bank\n\r\n\n# comment line\r\n#x.com\r\n", V{"example.com"}},
        {"LF, CR LF and CR CR LF line ends", "a.com\nb.com\r\nc.com\r\r\nd.com", //
         V{"a.com", "b.com", "c.com", "d.com"}},
        {"duplicates in other case collapse", "Site.com\r\nSITE.COM\r\nsite.com\r\n", //
         V{"site.com"}},
        {"tabs, vertical tab and form feed are trimmed", "\t\va.com \f\r\n", V{"a.com"}},
        {"inner blanks stay", "a b.com\r\n", V{"a b.com"}},
        {"0x1A ends the data", "a.com\r\nb.c\x1Aom\r\nc.com\r\n", V{"a.com", "b.c"}},
        {"a zero byte ends the line", std::string("a.com\0junk\r\nb.com\r\n", 19),
         V{"a.com", "b.com"}},
        {"a lone CR ends the entry text", "a.com\rjunk\r\n", V{"a.com"}},
        {"over-long line in 511-byte pieces", longLine + "\r\n",
         V{std::string(89, 'q'), std::string(511, 'q')}},
        {"511 bytes and its line end", std::string(511, 'z') + "\r\nb\r\n",
         V{"b", std::string(511, 'z')}},
        {"no header at all", "x.com\r\n", V{"x.com"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.entries, Parse(c.bytes)) << c.what;
}

TEST(ListFile, EntryWithHashIsCutWhenReadBack) {
    EntrySet set;
    set.Insert("a.com#frag");
    set.Insert("B.com");
    EXPECT_EQ((std::vector<std::string>{"a.com", "b.com"}), Parse(FormatListFile(set)));
}

TEST(ListFile, WrittenFileReadsBackToTheSameList) {
    EntrySet set;
    for (const char* e : {"www.example.com/forum", "example.org", "a", "host/x/y.html"})
        set.Insert(e);
    set.Insert(std::string(511, 'm'));
    EXPECT_EQ(Entries(set), Parse(FormatListFile(set)));
}

TEST(EntrySet, CursorWalksInOrderAndStaysAtTheEnd) {
    EntrySet set;
    EXPECT_EQ(nullptr, set.First());
    EXPECT_EQ(nullptr, set.Next());
    set.Insert("b");
    set.Insert("a");
    const std::string* e = set.First();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("a", *e);
    e = set.Next();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("b", *e);
    EXPECT_EQ(nullptr, set.Next());
    EXPECT_EQ(nullptr, set.Next());
    // A change points the cursor at the first entry again, so Next gives its successor.
    set.Insert("c");
    e = set.Next();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("b", *e);
    EXPECT_FALSE(set.Insert("c"));
}

TEST(EntrySet, OrdersAsUnsignedBytes) {
    EntrySet set;
    set.Insert("\xE9t\xE9");
    set.Insert("zoo");
    set.Insert("Zoo");
    set.Insert(std::string("ab\0cd", 5));
    EXPECT_EQ((std::vector<std::string>{"Zoo", "ab", "zoo", "\xE9t\xE9"}), Entries(set));
    EXPECT_TRUE(set.Erase("zoo"));
    EXPECT_FALSE(set.Erase("zoo"));
    set.Clear();
    EXPECT_EQ(nullptr, set.Next());
}

} // namespace
} // namespace qv

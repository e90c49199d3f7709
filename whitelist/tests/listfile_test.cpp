/*
 * Tests for the list file reader and writer and for EntrySet. The reader is checked two ways:
 * against the reference reader over fixed and random files under byte, double-byte and, on
 * Windows, process code-page rules, and against hand-written expectations for edited files. The
 * writer is checked by its exact bytes and by reading its output back. Entries and Parse flatten a
 * set to a vector and parse bytes into a default-constructed set. The remaining tests cover set
 * order, duplicates, erasing and the First/Next cursor.
 */
#include "listfile.h"
#include "listfile_reference.h"
#include "test_textrules.h"

#ifdef _WIN32
#include "textconv_win.h"

#include <mbctype.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// The copy keeps the set's iteration order, so an equality check tests order as well as
// membership.
std::vector<std::string> Entries(const EntrySet& set) {
    return {set.begin(), set.end()};
}

// The default-constructed set orders as unsigned bytes, as OrdersAsUnsignedBytes shows.
std::vector<std::string> Parse(std::string_view bytes) {
    EntrySet set;
    ParseListFile(std::string(bytes), set);
    return Entries(set);
}

// The reader against the one it replaced, with single-byte rules and with double-byte ones
// (and under Windows with the process's own rules in several code pages): the same entries
// in the same order, and the same answers to lookups.
void ExpectSameAsReference(const std::string& bytes, const TextRules& rules, const char* what) {
    EntrySet set(rules);
    ParseListFile(bytes, set);
    std::vector<std::string> expected = reference::ParseListFile(bytes, rules);
    // A mismatch stops here because the lookup checks below index into expected and would only
    // repeat the failure.
    ASSERT_EQ(expected, Entries(set)) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(set.Contains(expected[i])) << what;
        if (i > 0) { // a key between two entries is not found
            // Neither alphabet nor any fixed case contains the byte 0x01, so the appended key can
            // never be an entry and Contains must answer false.
            EXPECT_FALSE(set.Contains(expected[i - 1] + '\x01')) << what;
        }
    }
}

std::string RandomListFile(std::mt19937& random) {
    // Bytes that matter to the reader and to double-byte text, and now and then a long line;
    // every other file plain ASCII, which the reader takes a shorter way.
    static const char kAlphabet[] =
        "aZz.M/ #\r\n\t\x1a\x81\x82\x60\x79\x9f\xe0\xfc\xc4\xe4\xff\x40";
    static const char kAscii[] = "aZz.M/ #\r\n\t\x1a";
    bool ascii = random() % 2 == 0;
    const char* alphabet = ascii ? kAscii : kAlphabet;
    // The sizeof minus one leaves out the array's terminator, so a zero byte never comes from the
    // alphabet. It comes only from the separate one-in-64 draw in non-ASCII files.
    std::size_t letters = ascii ? sizeof kAscii - 1 : sizeof kAlphabet - 1;
    std::string bytes;
    // From 0 to 39 lines, so the empty file is among the inputs.
    std::size_t lines = random() % 40;
    for (std::size_t l = 0; l < lines; ++l) {
        // One line in eight is 500 to 539 bytes, which is longer than one 511-byte piece. Such a
        // line exercises the split into pieces.
        std::size_t length = random() % 8 == 0 ? 500 + random() % 40 : random() % 12;
        for (std::size_t i = 0; i < length; ++i) {
            if (!ascii && random() % 64 == 0)
                bytes.push_back('\0');
            else
                bytes.push_back(alphabet[random() % letters]);
        }
        // Two lines in three end with CR LF and the rest with a bare LF.
        bytes += random() % 3 ? "\r\n" : "\n";
    }
    return bytes;
}

TEST(ListFileReader, AgreesWithTheReferenceReader) {
    std::vector<const TextRules*> rules = {&ByteTextRules(), &test::DoubleByteTextRules()};
    // With 511-byte pieces, 510 bytes plus the lead byte fill the first piece exactly. The trail
    // byte 0x60 then opens the second piece.
    const std::string pieceEdge = std::string(510, 'a') + "\x82";
    const std::string fixed[] = {
        "#qmr\r\r\nB.com\r\na.com\r\nA.COM\r\n",
        "\x82\x60\x82\x61.example\r\n\x82\x81\x82\x82.example\r\n",
        pieceEdge + "\x60rest\r\n",             // a double-byte character cut by the piece
        "x\x82#y\r\nx\x82\r\n\x82\r\n",         // a lead byte before a comment and a line end
        "\xe4\xc4.de\r\n\xc4\xe4.de\r\nzz\r\n", // single-byte letters past ASCII
        std::string("ab\0\x82\x60\r\n", 7),
    };
    for (const TextRules* r : rules) {
        for (const std::string& bytes : fixed)
            ExpectSameAsReference(bytes, *r, "fixed case");
        // The generator is reseeded for each rules object, so every rules object sees the same 400
        // files.
        std::mt19937 random(12345);
        for (int round = 0; round < 400; ++round)
            ExpectSameAsReference(RandomListFile(random), *r, "random file");
    }
#ifdef _WIN32
    int previous = _getmbcp();
    for (int codePage : {932, 936, 949, 1252, 1251}) {
        // A nonzero result means _setmbcp refused that code page, so it is skipped.
        if (_setmbcp(codePage) != 0)
            continue;
        for (const std::string& bytes : fixed)
            ExpectSameAsReference(bytes, ProcessTextRules(), "fixed case, code page");
        std::mt19937 random(static_cast<unsigned>(codePage));
        for (int round = 0; round < 200; ++round)
            ExpectSameAsReference(RandomListFile(random), ProcessTextRules(), "code page");
    }
    _setmbcp(previous);
#endif
}

TEST(EntrySet, AssignSortsAndCollapsesAndChangesKeepTheOrder) {
    EntrySet set(test::DoubleByteTextRules());
    // The expected result shows the duplicate "b" collapsed and "c\0d" cut at its zero byte to
    // "c". It also shows a lone lead byte sorting before the two-byte character that begins with
    // it.
    set.Assign({"b", "\x82\x60", "a", "b", std::string("c\0d", 3), "\x82"});
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "\x82", "\x82\x60"}), Entries(set));
    EXPECT_TRUE(set.Insert("ab"));
    EXPECT_TRUE(set.Erase("b"));
    EXPECT_FALSE(set.Contains("b"));
    EXPECT_EQ((std::vector<std::string>{"a", "ab", "c", "\x82", "\x82\x60"}), Entries(set));
}

TEST(ListFile, WritesHeaderAndSortedEntriesWithCrLf) {
    EntrySet set;
    // An empty set still writes the header line.
    EXPECT_EQ(std::string("\x23\x71\x6D\x72\x0D\x0D\x0A", 7), FormatListFile(set));
    set.Insert("b.com");
    set.Insert("a.com");
    // The repeated insert adds nothing, so a.com appears once in the output.
    set.Insert("a.com");
    EXPECT_EQ(std::string("#qmr\r\r\na.com\r\nb.com\r\n"), FormatListFile(set));
    // An entry with a line feed comes out as a text-mode stream writes it.
    set.Insert("x\ny");
    EXPECT_EQ(std::string("#qmr\r\r\na.com\r\nb.com\r\nx\r\ny\r\n"), FormatListFile(set));
}

TEST(ListFile, ReadsHandEditedFiles) {
    using V = std::vector<std::string>;
    // A 600-byte line splits into pieces of 511 and 89 bytes, and each piece becomes its own
    // entry. The shorter run of 'q' sorts first.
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
    // In the 511-byte case the first piece holds all 511 bytes. The line end alone forms a second
    // piece, which trims to nothing and is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(c.entries, Parse(c.bytes)) << c.what;
}

TEST(ListFile, EntryWithHashIsCutWhenReadBack) {
    EntrySet set;
    // On reading back, '#' starts a comment, so "a.com#frag" returns as "a.com". Lower-casing
    // turns any spelling of b.com into "b.com".
    set.Insert("a.com#frag");
    set.Insert("B.com");
    EXPECT_EQ((std::vector<std::string>{"a.com", "b.com"}), Parse(FormatListFile(set)));
}

TEST(ListFile, WrittenFileReadsBackToTheSameList) {
    EntrySet set;
    for (const char* e : {"www.example.com/forum", "example.org", "a", "host/x/y.html"})
        set.Insert(e);
    // This is the longest entry that still fills a single piece. Its line end becomes a separate
    // blank piece, so the entry reads back whole.
    set.Insert(std::string(511, 'm'));
    EXPECT_EQ(Entries(set), Parse(FormatListFile(set)));
}

TEST(EntrySet, CursorWalksInOrderAndStaysAtTheEnd) {
    EntrySet set;
    EXPECT_EQ(nullptr, set.First());
    EXPECT_EQ(nullptr, set.Next());
    set.Insert("b");
    set.Insert("a");
    // First returns a pointer to a view of the entry, or nullptr for an empty set.
    const std::string_view* e = set.First();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("a", *e);
    e = set.Next();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("b", *e);
    EXPECT_EQ(nullptr, set.Next());
    // Once past the last entry, the cursor stays there and every further Next gives nullptr.
    EXPECT_EQ(nullptr, set.Next());
    // A change points the cursor at the first entry again, so Next gives its successor.
    set.Insert("c");
    e = set.Next();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("b", *e);
    // Insert returns false for an entry already present.
    EXPECT_FALSE(set.Insert("c"));
}

TEST(EntrySet, OrdersAsUnsignedBytes) {
    EntrySet set;
    set.Insert("\xE9t\xE9");
    set.Insert("zoo");
    set.Insert("Zoo");
    set.Insert(std::string("ab\0cd", 5));
    // The bytes compare as unsigned, so 0xE9 sorts after 'z' and 'Z' sorts before 'a'. The entry
    // "ab\0cd" is kept only up to its zero byte.
    EXPECT_EQ((std::vector<std::string>{"Zoo", "ab", "zoo", "\xE9t\xE9"}), Entries(set));
    EXPECT_TRUE(set.Erase("zoo"));
    EXPECT_FALSE(set.Erase("zoo"));
    set.Clear();
    // Clear also leaves the cursor with nothing to return.
    EXPECT_EQ(nullptr, set.Next());
}

} // namespace
} // namespace qv

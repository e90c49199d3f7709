// Saving the list never leaves a partial file: the new content is written beside the file
// and replaces it only once written.
#include "listfile.h"
#include "listfile_win.h"
#include "tolbrane_fixture.h"

namespace qv::test {
namespace {

class ReplaceFile : public ListFileTest {};

// The function writes half the data and then reports failure, which acts like a write that breaks
// off partway.
bool WriteHalfThenFail(HANDLE file, const char* data, DWORD size) {
    DWORD written = 0;
    WriteFile(file, data, size / 2, &written, nullptr);
    return false;
}

TEST_F(ReplaceFile, AWriteFailingMidwayLeavesTheOldFile) {
    WriteFile("#qmr\r\r\nold.com\r\n");
    EntrySet entries;
    for (int i = 0; i < 5000; ++i)
        entries.Insert("site" + std::to_string(i) + ".example.com");
    // The large entry set makes the half written to the replacement file substantial, yet the
    // target must keep its old bytes. The replacement file must be gone afterwards.
    EXPECT_EQ(E_FAIL, ReplaceFileContents(path_, FormatListFile(entries), &WriteHalfThenFail));
    EXPECT_EQ("#qmr\r\r\nold.com\r\n", ReadFile());
    EXPECT_EQ("<missing>", ReadBytes(ReplacementFileName(path_)));

    // With the default writer the same save succeeds, and all 5000 entries load back.
    EXPECT_EQ(S_OK, SaveListFile(path_, entries));
    EntrySet back;
    ASSERT_EQ(S_OK, LoadListFile(path_, back));
    EXPECT_EQ(5000u, back.size());
    EXPECT_EQ("<missing>", ReadBytes(ReplacementFileName(path_)));
}

TEST_F(ReplaceFile, UnwritableTargetsFailAndStayAsTheyWere) {
    EntrySet entries;
    entries.Insert("new.com");
    WriteFile("#qmr\r\r\nold.com\r\n");
    // A read-only target makes the save fail and keeps its old content. The attribute is reset
    // afterwards so the fixture can remove the file.
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(E_FAIL, SaveListFile(path_, entries));
    EXPECT_EQ("#qmr\r\r\nold.com\r\n", ReadFile());
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(E_FAIL, SaveListFile(dir_ + "\\no such folder\\Tolbrane.qtx", entries));
    // An empty path fails instead of creating anything, while a new file in an existing folder is
    // created.
    EXPECT_EQ(E_FAIL, SaveListFile("", entries));
    EXPECT_EQ(S_OK, SaveListFile(dir_ + "\\created.qtx", entries));
    EXPECT_EQ("#qmr\r\r\nnew.com\r\n", ReadBytes(dir_ + "\\created.qtx"));
}

// This allocation hook always refuses, so a load cannot hold the file's bytes.
bool NoMemory(std::string&, std::size_t) {
    return false;
}

TEST_F(ReplaceFile, ALoadThatCannotHoldTheFileFailsWithAnEmptyList) {
    WriteFile("#qmr\r\r\nkept.com\r\n");
    EntrySet entries;
    entries.Insert("stale.com");
    EXPECT_EQ(E_OUTOFMEMORY, LoadListFile(path_, entries, &NoMemory));
    // The failed load still empties the set, dropping "stale.com".
    EXPECT_EQ(0u, entries.size());
    EXPECT_EQ("#qmr\r\r\nkept.com\r\n", ReadFile());

    // A missing file and a missing folder both count as a missing list file, but an allocation
    // failure does not.
    EXPECT_TRUE(IsMissingListFile(LoadListFile(dir_ + "\\absent.qtx", entries)));
    EXPECT_TRUE(IsMissingListFile(LoadListFile(dir_ + "\\no folder\\absent.qtx", entries)));
    EXPECT_FALSE(IsMissingListFile(E_OUTOFMEMORY));
}

TEST_F(ReplaceFile, ALoadRemovesTheNewFileOfASaveThatNeverFinished) {
    WriteFile("#qmr\r\r\nold.com\r\n");
    // A partial replacement file left beside the list is ignored by the load, which reads the main
    // file and deletes the leftover.
    WriteBytes(ReplacementFileName(path_), "#qmr\r\r\nold.com\r\nhalf.c");
    EntrySet entries;
    ASSERT_EQ(S_OK, LoadListFile(path_, entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("old.com", *entries.begin());
    EXPECT_EQ("<missing>", ReadBytes(ReplacementFileName(path_)));
}

} // namespace
} // namespace qv::test

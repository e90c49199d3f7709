// The shared table of browser windows.
#include "windowtable.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv;

namespace {

BrowserWindowEntry Entry(std::uint32_t window, std::uint32_t object, std::uint32_t thread,
                         std::uint32_t process) {
    return BrowserWindowEntry{window, object, thread, process};
}

struct TableTest : ::testing::Test {
    std::unique_ptr<SharedSettings> settings = std::make_unique<SharedSettings>(kInitialSettings);
    SharedSettings& s = *settings;
};

} // namespace

TEST_F(TableTest, AddsOncePerWindowObjectAndProcessAndFillsUpAtAHundred) {
    ASSERT_TRUE(AddBrowserWindow(s, Entry(10, 1, 7, 100)));
    ASSERT_TRUE(AddBrowserWindow(s, Entry(10, 1, 8, 100))); // same window, object, process
    EXPECT_EQ(BrowserWindowCount(s), 1u);
    ASSERT_TRUE(AddBrowserWindow(s, Entry(10, 1, 7, 200))); // another process
    EXPECT_EQ(BrowserWindowCount(s), 2u);
    for (std::uint32_t i = 2; i < kMaxBrowserWindows; ++i)
        ASSERT_TRUE(AddBrowserWindow(s, Entry(100 + i, 2, 7, 100)));
    EXPECT_EQ(BrowserWindowCount(s), 100u);
    EXPECT_FALSE(AddBrowserWindow(s, Entry(999, 3, 7, 100)));
    EXPECT_TRUE(AddBrowserWindow(s, Entry(10, 1, 7, 100))) << "a present entry still succeeds";
    EXPECT_EQ(BrowserWindowCount(s), 100u);
}

TEST_F(TableTest, RemovalClosesTheGapAndMatchesTheProcess) {
    AddBrowserWindow(s, Entry(1, 11, 7, 100));
    AddBrowserWindow(s, Entry(2, 12, 7, 100));
    AddBrowserWindow(s, Entry(3, 13, 8, 100));
    EXPECT_FALSE(RemoveBrowserWindow(s, 2, 12, 200));
    EXPECT_FALSE(RemoveBrowserWindow(s, 2, 99, 100));
    EXPECT_TRUE(RemoveBrowserWindow(s, 2, 12, 100));
    ASSERT_EQ(BrowserWindowCount(s), 2u);
    EXPECT_EQ(s.browserWindows[0].window, 1u);
    EXPECT_EQ(s.browserWindows[1].window, 3u);
    EXPECT_EQ(s.browserWindows[2].window, 0u);
    EXPECT_FALSE(RemoveBrowserWindow(s, 2, 12, 100));
}

TEST_F(TableTest, LookupsByThreadAndByWindow) {
    AddBrowserWindow(s, Entry(1, 11, 7, 200)); // another process, same thread id
    AddBrowserWindow(s, Entry(2, 12, 7, 100));
    AddBrowserWindow(s, Entry(3, 13, 7, 100));
    ASSERT_NE(FindBrowserWindowByThread(s, 7, 100), nullptr);
    EXPECT_EQ(FindBrowserWindowByThread(s, 7, 100)->object, 12u);
    EXPECT_EQ(FindBrowserWindowByThread(s, 9, 100), nullptr);
    ASSERT_NE(FindBrowserWindow(s, 3, 100), nullptr);
    EXPECT_EQ(FindBrowserWindow(s, 3, 100)->object, 13u);
    EXPECT_EQ(FindBrowserWindow(s, 1, 100), nullptr);
    AddBrowserWindow(s, Entry(4, 0, 7, 100));
    AddBrowserWindow(s, Entry(4, 14, 7, 100));
    EXPECT_EQ(FindBrowserWindow(s, 4, 100), nullptr) << "an entry without object ends the search";
}

TEST_F(TableTest, CorruptCountIsClamped) {
    s.browserWindowCount = -5;
    EXPECT_EQ(BrowserWindowCount(s), 0u);
    EXPECT_TRUE(AddBrowserWindow(s, Entry(1, 1, 1, 1)));
    s.browserWindowCount = 100000;
    EXPECT_EQ(BrowserWindowCount(s), 100u);
    EXPECT_FALSE(AddBrowserWindow(s, Entry(2, 2, 2, 2)));
    EXPECT_TRUE(RemoveBrowserWindow(s, 1, 1, 1));
    EXPECT_EQ(BrowserWindowCount(s), 99u);
}

// The shared table of browser windows.
#include "windowtable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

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

// A reader that takes no lock still never sees a half-moved table: while another thread
// keeps adding and removing entries in front of it (each removal moves it down a place),
// the reader always finds the one entry for its window, with its own object.
TEST_F(TableTest, LockFreeReadsNeverSeeAHalfMovedTable) {
    TableGeneration generation{0};
    for (std::uint32_t i = 0; i < 50; ++i)
        AddBrowserWindow(s, Entry(1000 + i, 2000 + i, 7, 100));
    AddBrowserWindow(s, Entry(42, 4242, 9, 100));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::uint32_t round = 0; !stop.load(); ++round) {
            std::uint32_t k = round % 50;
            BeginTableChange(generation);
            RemoveBrowserWindow(s, 1000 + k, 2000 + k, 100);
            EndTableChange(generation);
            BeginTableChange(generation);
            AddBrowserWindow(s, Entry(1000 + k, 2000 + k, 7, 100));
            EndTableChange(generation);
            std::this_thread::yield(); // windows open and close far less often than this
        }
    });
    int wrong = 0, unreadable = 0;
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t object = 1;
        bool read = ReadObjectForWindow(s, generation, 42, 100, &object);
        unreadable += read ? 0 : 1;
        wrong += read && object != 4242 ? 1 : 0;
        read = ReadObjectForThread(s, generation, 9, 100, &object);
        unreadable += read ? 0 : 1;
        wrong += read && object != 4242 ? 1 : 0;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(wrong, 0) << "reads that found another object, or none";
    // On a loaded machine a reader may now and then lose every try to the writer above,
    // which changes the table without pause; it then reports the table unreadable, never
    // a wrong answer.
    EXPECT_LT(unreadable, 2000);
}

// A writer that died mid-change leaves the generation odd: readers give up (nothing found,
// no guess) instead of spinning forever, and the next writer's change makes the table
// readable again.
TEST_F(TableTest, ATableLeftMidChangeIsRepairedByTheNextWriter) {
    TableGeneration generation{0};
    AddBrowserWindow(s, Entry(42, 4242, 9, 100));
    BeginTableChange(generation); // and never ended
    std::uint32_t object = 1;
    EXPECT_FALSE(ReadObjectForWindow(s, generation, 42, 100, &object));
    EXPECT_EQ(object, 0u);
    EXPECT_FALSE(ReadObjectForThread(s, generation, 9, 100, &object));

    BeginTableChange(generation);
    AddBrowserWindow(s, Entry(43, 4343, 9, 100));
    EndTableChange(generation);
    EXPECT_EQ(generation.load() % 2, 0u);
    ASSERT_TRUE(ReadObjectForWindow(s, generation, 43, 100, &object));
    EXPECT_EQ(object, 4343u);
    ASSERT_TRUE(ReadObjectForWindow(s, generation, 7, 100, &object));
    EXPECT_EQ(object, 0u) << "a window that is not there is found absent, not unreadable";
}

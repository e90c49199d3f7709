#include "sharedsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(SharedSettingsRecord, FirstMappingHoldsTheDefaults) {
    const SharedSettings& s = kInitialSettings;
    EXPECT_EQ(0, s.loaded);
    EXPECT_EQ(0, s.blockedTotal);
    EXPECT_EQ(0, s.blockedSession);
    EXPECT_EQ(1, s.enable);
    EXPECT_EQ(1, s.addToContextMenu);
    EXPECT_EQ(1, s.enableWhiteList);
    EXPECT_EQ(1, s.enableHistory);
    EXPECT_EQ(17, s.hotkey);
    EXPECT_EQ(1, s.showStatusMsg);
    EXPECT_EQ(0, s.beep);
    EXPECT_EQ(1, s.playDefaultSound);
    EXPECT_EQ(0, s.playSoundFile);
    EXPECT_STREQ("", s.soundFile);
    EXPECT_EQ(0, s.blockFlash);
    EXPECT_EQ(1, s.blockResize);
    EXPECT_EQ(0, s.blockImages);
    EXPECT_EQ(0, s.blockUncachedImages);
    EXPECT_EQ(0, s.browserWindowCount);
    EXPECT_EQ(0, s.blockAnimHotkey);
    EXPECT_EQ(1932u, sizeof(SharedSettings));
    EXPECT_EQ(48u, offsetof(SharedSettings, soundFile));
}

TEST(SharedSettingsRecord, OptionValuesAreNormalisedAndBounded) {
    OptionValues v = {};
    v.enable = 1;
    v.addToContextMenu = 2; // an indeterminate box state is not "checked"
    v.enableWhiteList = 0;
    v.hotkey = -1;
    v.blockAnimHotkey = 0x0341;
    v.blockUncachedImages = 1;
    std::memset(v.soundFile, 'x', sizeof v.soundFile); // no terminator
    SharedSettings s = kInitialSettings;
    ApplyOptionValues(v, &s);
    EXPECT_EQ(1, s.enable);
    EXPECT_EQ(0, s.addToContextMenu);
    EXPECT_EQ(0, s.enableWhiteList);
    EXPECT_EQ(-1, s.hotkey);
    EXPECT_EQ(0x0341, s.blockAnimHotkey);
    EXPECT_EQ(1, s.blockUncachedImages);
    EXPECT_EQ(0, s.blockResize);
    EXPECT_EQ(kSoundFileSize - 1, std::strlen(s.soundFile));
}

TEST(SharedSettingsRecord, CountersLoseNoIncrementUnderContention) {
    SharedSettings s = kInitialSettings;
    s.blockedTotal = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s] {
            for (int i = 0; i < 10000; ++i)
                CountBlockedPopup(&s);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(40000, s.blockedSession);
    EXPECT_EQ(40040, s.blockedTotal);
}

} // namespace
} // namespace qv

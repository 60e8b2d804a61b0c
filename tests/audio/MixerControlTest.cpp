#include <gtest/gtest.h>

#include "audio/MixerControl.h"
#include "audio/MixerLevel.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeAudioMixer.h"
#include "tests/fakes/TestSupport.h"

namespace {

TEST(MixerLevel, RoundsUpOnWriteAndTruncatesOnRead) {
    struct Row {
        std::int64_t min, max;
        int level;
        std::int64_t written;
    };
    const Row rows[] = {
        {0, 65535, 0, 0},      {0, 65535, 1, 6554}, {0, 65535, 3, 19661}, {0, 65535, 5, 32768},
        {0, 65535, 10, 65535}, {0, 87, 3, 27},      {0, 87, 10, 87},      {-6400, 0, 5, -3200},
        {-6400, 0, 0, -6400},  {0, 100, 7, 70},     {0, 31, 1, 4},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(mixerlevel::ToValue(r.min, r.max, r.level), r.written)
            << r.min << ".." << r.max << " level " << r.level;
        EXPECT_EQ(mixerlevel::FromValue(r.min, r.max, r.written), r.level)
            << r.min << ".." << r.max << " level " << r.level;
    }
    EXPECT_EQ(mixerlevel::FromValue(0, 0, 0), 2);         // a control without a range
    EXPECT_EQ(mixerlevel::ToValue(0, 65535, 11), 65535);  // never past the range
}

TEST(MixerControl, WithoutAMixerEveryOperationFailsQuietly) {
    MixerControl mixer;
    mixer.Open(nullptr, nullptr);
    int level = 4;
    EXPECT_FALSE(mixer.SetMute(true));
    EXPECT_FALSE(mixer.SetVolume(3));
    EXPECT_EQ(mixer.ReadVolume(level), -1);
    EXPECT_EQ(level, 4);
}

TEST(MixerControl, UnmutesAtOpenAndReportsEveryChangeToItsOwner) {
    testing_support::RecordingTarget owner;
    auto device = std::make_unique<FakeAudioMixer>(0, 65535);
    FakeAudioMixer* fake = device.get();
    MixerControl mixer;
    mixer.Open(&owner, std::move(device));
    EXPECT_TRUE(fake->switchOn);

    EXPECT_TRUE(mixer.SetVolume(3));
    EXPECT_EQ(fake->volume, 19661);
    int level = 0;
    EXPECT_EQ(mixer.ReadVolume(level), 1);
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(mixer.SetMute(true));
    EXPECT_FALSE(fake->switchOn);

    fake->volume = 65535;  // another program turns it up
    fake->Changed();
    testing_support::PumpFor(20);
    EXPECT_EQ(owner.Codes(wm::kMixerControlChange).size(), 4u);  // unmute, volume, mute, outside change

    fake->failReads = true;
    level = 6;
    EXPECT_EQ(mixer.ReadVolume(level), 1);
    EXPECT_EQ(level, 6);
    EXPECT_FALSE(mixer.SetVolume(5));
}

}  // namespace

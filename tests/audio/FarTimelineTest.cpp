// The far-end timeline: blocks land where the driver plays them, a block
// that follows on within 10 ms joins the previous one without a seam, and
// a longer gap stays silent.
#include <gtest/gtest.h>

#include <vector>

#include "audio/FarTimeline.h"

namespace {

std::vector<std::int16_t> Block(std::int16_t first, int count) {
    std::vector<std::int16_t> block(count);
    for (int i = 0; i < count; ++i) block[i] = static_cast<std::int16_t>(first + i);
    return block;
}

std::vector<std::int16_t> ReadBack(const FarTimeline& timeline, std::int64_t from, int count) {
    std::vector<std::int16_t> samples(count);
    timeline.Read(from, samples.data(), count);
    return samples;
}

TEST(FarTimeline, BlocksLandWhereTheyPlay) {
    struct Case {
        const char* name;
        std::int64_t secondAt;       // where the second block of 100 is said to start
        std::int64_t secondLandsAt;  // where it lands
    };
    // The first block of 100 samples plays at 1000..1099.
    for (const Case& c :
         {Case{"right behind", 1100, 1100}, Case{"10 ms late joins", 1180, 1100}, Case{"10 ms early joins", 1020, 1100},
          Case{"later leaves a gap", 1181, 1181}, Case{"after the driver dropped its queue", 1010, 1010}}) {
        FarTimeline timeline;
        auto first = Block(1, 100), second = Block(500, 100);
        timeline.Place(1000, first.data(), 100);
        timeline.Place(c.secondAt, second.data(), 100);
        EXPECT_EQ(ReadBack(timeline, c.secondLandsAt, 100), second) << c.name;
        if (c.secondLandsAt > 1100) {
            EXPECT_EQ(ReadBack(timeline, 1100, static_cast<int>(c.secondLandsAt - 1100)),
                      std::vector<std::int16_t>(c.secondLandsAt - 1100, 0))
                << c.name << ": silence in the gap";
        }
        if (c.secondLandsAt >= 1100) {
            EXPECT_EQ(ReadBack(timeline, 1000, 100), first) << c.name;
        }
        EXPECT_EQ(ReadBack(timeline, 990, 10), std::vector<std::int16_t>(10, 0)) << c.name << ": nothing before";
        EXPECT_EQ(ReadBack(timeline, c.secondLandsAt + 100, 10), std::vector<std::int16_t>(10, 0))
            << c.name << ": nothing after";
    }
}

TEST(FarTimeline, ClearForgetsEverything) {
    FarTimeline timeline;
    auto block = Block(7, 80);
    timeline.Place(0, block.data(), 80);
    timeline.Clear();
    EXPECT_EQ(ReadBack(timeline, 0, 80), std::vector<std::int16_t>(80, 0));
    timeline.Place(5000, block.data(), 80);  // a new start, not joined to anything old
    EXPECT_EQ(ReadBack(timeline, 5000, 80), block);
}

}  // namespace

// The pacing of the own video: chunk sizes, the drop-whole rule, stamps and
// key-frame requests, as tables.

#include <gtest/gtest.h>

#include "video/FrameSchedule.h"
#include "video/VideoPacing.h"

namespace {

TEST(VideoPacing, ChunkSizeIsOneTwentiethOfTheBudgetAndNeverZero) {
    struct Row {
        std::int32_t budget;
        std::int32_t chunk;
    };
    const Row rows[] = {
        {2095, 104},                                                  // the slowest line speed
        {125895, 6294},                                               // the fastest
        {40, 2},        {20, 1}, {19, 1}, {1, 1}, {0, 1}, {-500, 1},  // below 20: one byte per tick
    };
    for (const Row& row : rows) EXPECT_EQ(pacing::ChunkSize(row.budget), row.chunk) << row.budget;
}

// One schedule driven through a sequence of frames; each row is one frame
// (or a failed compression) and what must come of it.
TEST(FrameSchedule, PlacesDropsAndAsksForKeyFramesInSequence) {
    enum Kind { Compressed, Failed };
    struct Row {
        const char* what;
        Kind kind;
        std::int32_t queued;
        std::int32_t length;
        std::int32_t budget;
        FrameSchedule::Outcome outcome;
        std::int32_t chunk;
        std::uint32_t stamp;
        int keyBefore;  // the key-frame request this frame was compressed with
    };
    using O = FrameSchedule::Outcome;
    const Row rows[] = {
        {"first frame of a stream", Compressed, 0, 5000, 2095, O::Queue, 104, 0, 1},
        {"60 chunks behind 200 is dropped whole", Compressed, 200, 60 * 104, 2095, O::Drop, 104, 1, 0},
        {"after a drop: key frame; fits behind 190", Compressed, 190, 60 * 104, 2095, O::Queue, 104, 2, 1},
        {"a failed compression uses no stamp", Failed, 0, 0, 2095, O::Queue, 0, 3, 0},
        {"after a failure: key frame; empty frame queued", Compressed, 0, 0, 2095, O::Queue, 104, 3, 1},
        {"header alone behind 255 does not fit", Compressed, 255, 0, 2095, O::Drop, 104, 4, 0},
        {"budget under 20: one-byte chunks, 254 fit", Compressed, 0, 254, 10, O::Queue, 1, 5, 1},
        {"budget under 20: 255 do not", Compressed, 0, 255, 10, O::Drop, 1, 6, 0},
        {"budget 0 does not divide by zero", Compressed, 0, 100, 0, O::Queue, 1, 7, 1},
        {"fastest line, 40 KB frame", Compressed, 0, 40000, 125895, O::Queue, 6294, 8, 0},
    };
    FrameSchedule schedule;
    schedule.Restart();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(schedule.KeyFrameRequest(), row.keyBefore);
        if (row.kind == Failed) {
            schedule.CompressFailed();
            EXPECT_EQ(schedule.Stamp(), int(row.stamp));
            continue;
        }
        FrameSchedule::Placement placement = schedule.Place(row.queued, row.length, row.budget);
        EXPECT_EQ(placement.outcome, row.outcome);
        EXPECT_EQ(placement.chunkSize, row.chunk);
        EXPECT_EQ(placement.stamp, row.stamp);
    }
}

TEST(FrameSchedule, StampsRunZeroToFiftyNineWithAKeyFrameAtZero) {
    FrameSchedule schedule;
    schedule.Restart();
    for (int frame = 0; frame < 125; ++frame) {
        std::uint32_t expected = std::uint32_t(frame % 60);
        EXPECT_EQ(schedule.KeyFrameRequest(), expected == 0 ? 1 : 0) << frame;
        EXPECT_EQ(schedule.Place(0, 1000, 2095).stamp, expected);
    }
    schedule.Restart();  // a new stream starts at stamp 0 again
    EXPECT_EQ(schedule.Place(0, 1000, 2095).stamp, 0u);
}

TEST(VideoPacing, RefillIsAskedBelowSixteenChunks) {
    EXPECT_TRUE(pacing::WantsRefill(15));
    EXPECT_FALSE(pacing::WantsRefill(16));
    EXPECT_EQ(pacing::kTickMs, 50);
}

}  // namespace

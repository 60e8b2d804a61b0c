// The pacing of the own video: chunk sizes, the drop-whole rule, stamps and
// key-frame requests, as tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "video/ChunkSender.h"
#include "video/FrameSchedule.h"
#include "video/QualityCeiling.h"
#include "video/VideoPacing.h"
#include "wire/FrameQueue.h"
#include "wire/PacketHeader.h"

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

// Below 512 bytes a chunk is written with the next ones: every n-th tick n
// chunks' worth, the same bytes per second in fewer segments.
TEST(VideoPacing, SmallChunksAreWrittenSeveralTicksAtATime) {
    struct Row {
        std::int32_t budget;
        std::int32_t ticksPerWrite;
    };
    const Row rows[] = {{125895, 1}, {29895, 1}, {10240, 1}, {10239, 2}, {6000, 2}, {2095, 5}, {40, 256}, {0, 512}};
    for (const Row& row : rows) {
        const std::int32_t chunk = pacing::ChunkSize(row.budget);
        EXPECT_EQ(pacing::TicksPerWrite(chunk), row.ticksPerWrite) << row.budget;
        EXPECT_GE(chunk * pacing::TicksPerWrite(chunk), std::min(pacing::kMinWriteBytes, chunk * 512)) << row.budget;
    }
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
        const int key = schedule.KeyFrameRequest(pacing::ChunkSize(row.budget));
        EXPECT_EQ(key, row.keyBefore);
        if (row.kind == Failed) {
            schedule.FrameNotQueued();
            EXPECT_EQ(schedule.Stamp(), int(row.stamp));
            continue;
        }
        FrameSchedule::Placement placement = schedule.Place(row.queued, row.length, row.budget, key != 0);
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
        const int key = schedule.KeyFrameRequest(pacing::ChunkSize(2095));
        EXPECT_EQ(key, expected == 0 ? 1 : 0) << frame;
        EXPECT_EQ(schedule.Place(0, 500, 2095, key != 0).stamp, expected);
    }
    schedule.Restart();  // a new stream starts at stamp 0 again
    EXPECT_EQ(schedule.Place(0, 500, 2095, true).stamp, 0u);
}

// The key frame at stamp 0 is a refresh: on a line where the last key frame
// would take longer than a frame may (6 ticks, 0.3 s), it would hold the
// peer's picture still for a second or more, so it is left out there; a
// stream's first frame and the frame after a lost one are key frames at
// any budget. Each row is one round of stamps 0..59 at one budget.
TEST(FrameSchedule, TheRefreshKeyFrameComesOnlyWhileTheLastKeyFrameLeavesInTime) {
    struct Row {
        const char* what;
        std::int32_t budget;
        std::int32_t keyLength;  // what the codec gives for a key frame at this budget
        bool lossMidway;         // frame 30 is dropped whole, so frame 31 is a key frame
        int refreshAsked;        // the request of stamp 0 in this round
    };
    const Row rows[] = {
        {"fast line: the last key frame, 3000 bytes, takes 4 ticks", 20000, 3000, false, 1},
        {"slow line: 3000 bytes would take 41 ticks", 1500, 800, false, 0},
        {"medium line: 3000 bytes would take 7", 10000, 2600, false, 0},
        {"medium line: 6 ticks are in time", 12000, 2400, false, 1},
        {"slow line: a lost frame's key frame, 800 bytes, at any budget", 1500, 800, true, 0},
        {"the line recovers: 800 bytes take 5 ticks", 3400, 800, false, 1},
        {"one byte per tick", 10, 800, false, 0},
    };
    FrameSchedule schedule;
    schedule.Restart();
    EXPECT_EQ(schedule.KeyFrameRequest(pacing::ChunkSize(10)), 1) << "a stream's first frame, even at one byte a tick";
    schedule.Place(0, 3000, 20000, true);
    for (int frame = 1; frame < 60; ++frame) schedule.Place(0, 300, 20000, false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::int32_t chunk = pacing::ChunkSize(row.budget);
        ASSERT_EQ(schedule.Stamp(), 0);
        const int refresh = schedule.KeyFrameRequest(chunk);
        EXPECT_EQ(refresh, row.refreshAsked);
        schedule.Place(0, refresh ? row.keyLength : 250, row.budget, refresh != 0);
        for (int frame = 1; frame < 60; ++frame) {
            const bool lost = row.lossMidway && frame == 30, afterLoss = row.lossMidway && frame == 31;
            const int key = schedule.KeyFrameRequest(chunk);
            EXPECT_EQ(key, afterLoss ? 1 : 0) << frame;
            EXPECT_EQ(schedule.Place(lost ? 255 : 0, key ? row.keyLength : 250, row.budget, key != 0).outcome,
                      lost ? FrameSchedule::Outcome::Drop : FrameSchedule::Outcome::Queue);
        }
    }
}

// The sender and the compress side run against a fake clock of ticks: the
// compress side queues the next frame message as soon as a tick says less
// than a tick's worth is left (compression is quicker than a tick), and
// everything sent is read back as messages. Each row is a line speed and
// the frame sizes the codec gives (repeated), and what must come of it.
struct PacingRow {
    const char* what;
    std::int32_t budget;
    std::vector<std::int32_t> frameSizes;
    std::int32_t bytesPerTick;  // every tick of the run once it has started
    double ticksPerFrame;       // mean over the run
    double budgetShareLow;      // bytes per second / budget, in every second
    double budgetShareHigh;
};

struct PacingFigures {
    std::vector<std::int32_t> tickBytes;
    std::vector<std::uint32_t> stamps;  // of the frame messages read back
    std::vector<std::uint32_t> lengths;
    int mostFramesWaiting = 0;  // whole frames queued behind the one being sent
};

PacingFigures RunPacing(const PacingRow& row, int ticks) {
    FrameQueue queue;
    ChunkSender sender(queue);
    FrameSchedule schedule;
    schedule.Restart();
    std::vector<unsigned char> scratch, wire;
    std::vector<unsigned char> payload(400000, 0x5A);
    std::size_t next = 0;
    int framesQueued = 0;
    PacingFigures figures;
    auto queueFrame = [&] {
        const std::int32_t length = row.frameSizes[next++ % row.frameSizes.size()];
        FrameSchedule::Placement placement = schedule.Place(queue.Count(), length, row.budget, false);
        ASSERT_EQ(placement.outcome, FrameSchedule::Outcome::Queue);
        unsigned char header[kPacketHeaderSize];
        PacketHeader{std::uint32_t(length), msg::kVideoFrame, placement.stamp}.Encode(header);
        ASSERT_TRUE(pacing::QueueMessage(queue, header, payload.data(), length, placement.chunkSize, scratch));
        ++framesQueued;
    };
    const ChunkSender::SendFunction send = [&](const unsigned char* data, std::int32_t length) {
        wire.insert(wire.end(), data, data + length);
        return true;
    };
    queueFrame();
    std::size_t parsed = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        const std::int32_t chunk = pacing::ChunkSize(row.budget);
        figures.tickBytes.push_back(sender.Tick(chunk, send));
        // Read back every whole message on the wire so far.
        while (wire.size() - parsed >= kPacketHeaderSize) {
            PacketHeader h = PacketHeader::Decode(wire.data() + parsed);
            if (wire.size() - parsed < kPacketHeaderSize + h.length) break;
            EXPECT_EQ(h.type, msg::kVideoFrame);
            figures.stamps.push_back(h.stamp);
            figures.lengths.push_back(h.length);
            parsed += kPacketHeaderSize + h.length;
        }
        const int started = int(figures.stamps.size()) + (wire.size() > parsed ? 1 : 0);
        figures.mostFramesWaiting = std::max(figures.mostFramesWaiting, framesQueued - started);
        if (pacing::WantsRefill(sender.PendingBytes(chunk), chunk)) queueFrame();
    }
    return figures;
}

TEST(VideoPacing, LineSpeedsAndFrameSizesGiveTheirTicksRatesAndQueues) {
    const PacingRow rows[] = {
        // 104-byte chunks: every tick full, header and payload share ticks.
        {"speed 0, 2,000-byte frames", 2095, {2000}, 104, 2012.0 / 104, 0.99, 1.0},
        {"speed 0, a key frame among small ones",
         2095,
         {3900, 300, 300, 300},
         104,
         (3912 + 3 * 312) / 4.0 / 104,
         0.99,
         1.0},
        {"speed 1, frames of exactly three chunks", 4895, {3 * 244 - 12}, 244, 3.0, 0.99, 1.0},
        {"speed 2, 13,895 bytes/s", 13895, {5000, 1800}, 694, 6812.0 / 2 / 694, 0.99, 1.0},
        {"speed 3, 29,895 bytes/s", 29895, {1494 - 12}, 1494, 1.0, 0.99, 1.0},
        // Frames smaller than a chunk: one frame per tick, never two.
        {"speed 4, 2,279-byte frames", 125895, {2279}, 2291, 1.0, 2291.0 * 20 / 125895, 2291.0 * 20 / 125895},
        {"speed 4, header-only frames", 125895, {0}, 12, 1.0, 240.0 / 125895, 240.0 / 125895},
    };
    constexpr int kTicks = 400;  // 20 s
    for (const PacingRow& row : rows) {
        SCOPED_TRACE(row.what);
        PacingFigures f = RunPacing(row, kTicks);
        const std::int32_t chunk = pacing::ChunkSize(row.budget);
        for (std::size_t tick = 0; tick < f.tickBytes.size(); ++tick) {
            ASSERT_LE(f.tickBytes[tick], chunk) << tick;
            ASSERT_EQ(f.tickBytes[tick], row.bytesPerTick) << "tick " << tick;  // the line never idles
        }
        // Bytes in every second (20 ticks), bounded from both sides.
        for (std::size_t from = 0; from + pacing::kChunksPerSecond <= f.tickBytes.size(); ++from) {
            long second = 0;
            for (int t = 0; t < pacing::kChunksPerSecond; ++t) second += f.tickBytes[from + std::size_t(t)];
            ASSERT_LE(second, row.budget) << from;
            ASSERT_GE(double(second) / row.budget, row.budgetShareLow - 1e-9) << from;
            ASSERT_LE(double(second) / row.budget, row.budgetShareHigh + 1e-9) << from;
        }
        ASSERT_FALSE(f.stamps.empty());
        // Frames read back whole: the run's ticks over the mean ticks per
        // frame, give or take the one under way and one round of sizes.
        EXPECT_NEAR(double(f.stamps.size()), kTicks / row.ticksPerFrame, double(row.frameSizes.size()) + 1);
        for (std::size_t i = 0; i < f.stamps.size(); ++i) {
            EXPECT_EQ(f.stamps[i], std::uint32_t(i % 60)) << i;
            EXPECT_EQ(f.lengths[i], std::uint32_t(row.frameSizes[i % row.frameSizes.size()])) << i;
        }
        EXPECT_LE(f.mostFramesWaiting, 1);  // never more than one frame behind the one being sent
    }
}

TEST(VideoPacing, RefillIsAskedWhenLessThanATickIsLeft) {
    const struct {
        std::int64_t queued;
        std::int32_t chunk;
        bool wants;
    } rows[] = {{0, 104, true}, {103, 104, true}, {104, 104, false}, {105, 104, false}, {0, 1, true}, {1, 1, false}};
    for (const auto& row : rows) EXPECT_EQ(pacing::WantsRefill(row.queued, row.chunk), row.wants) << row.queued;
    EXPECT_EQ(pacing::kTickMs, 50);
}

// The sender's loop asks the clock at each wake-up and runs a tick when it
// says so; a wake-up may come early (a pause ends early) or late (a busy
// machine). Ticks are never closer than 50 ms, a late one included.
TEST(VideoPacing, TicksRunAtLeastATickApartEvenAfterALateOne) {
    using Ms = std::chrono::milliseconds;
    const pacing::TickClock::Clock::time_point start{};
    const struct {
        int atMs;    // the loop wakes up
        int waitMs;  // what the clock tells it; 0: the tick runs now
    } rows[] = {
        {0, 0},    {1, 49},   {30, 20}, {50, 0},  // on time; an early wake-up waits out the rest
        {400, 0},  // run 300 ms late
        {401, 49}, {449, 1},  {450, 0},  // no catch-up: the next a whole tick later
        {520, 0},  {569, 1},  {570, 0},  // a little late: the next counts from this one
    };
    pacing::TickClock ticks(start);
    for (const auto& row : rows) {
        const auto now = start + Ms(row.atMs);
        EXPECT_EQ(ticks.WaitAt(now).count(), row.waitMs) << "at " << row.atMs << " ms";
        if (ticks.WaitAt(now) == Ms(0)) ticks.Ran(now);
    }
}

// The header travels with the start of its payload: the first piece of a
// message holds the header and chunk - 12 payload bytes.
TEST(VideoPacing, AMessageIsCutAsOneRunOfBytes) {
    const struct {
        std::int32_t length;
        std::int32_t chunk;
        std::vector<std::int32_t> pieces;
    } rows[] = {
        {0, 104, {12}},        {92, 104, {104}}, {93, 104, {104, 1}}, {500, 104, {104, 104, 104, 104, 96}},
        {20, 8, {8, 8, 8, 8}},  // a chunk smaller than the header
    };
    for (const auto& row : rows) {
        FrameQueue queue;
        std::vector<unsigned char> scratch;
        std::vector<unsigned char> payload(std::size_t(row.length) + 1, 7);
        unsigned char header[kPacketHeaderSize];
        PacketHeader{std::uint32_t(row.length), msg::kVideoFrame, 3}.Encode(header);
        ASSERT_TRUE(pacing::QueueMessage(queue, header, payload.data(), row.length, row.chunk, scratch));
        std::vector<std::int32_t> pieces;
        std::vector<unsigned char> joined;
        for (std::int32_t i = 0; FrameBlock* b = queue.Get(i); ++i) {
            pieces.push_back(b->Length());
            joined.insert(joined.end(), b->Data(), b->Data() + b->Length());
        }
        EXPECT_EQ(pieces, row.pieces) << row.length;
        ASSERT_EQ(joined.size(), kPacketHeaderSize + std::size_t(row.length));
        EXPECT_EQ(PacketHeader::Decode(joined.data()).length, std::uint32_t(row.length));
        EXPECT_EQ(std::count(joined.begin() + kPacketHeaderSize, joined.end(), 7), row.length);
    }
}

// A full queue takes nothing of a message rather than a part of it.
TEST(VideoPacing, AMessageTheQueueCannotHoldIsNotQueuedAtAll) {
    FrameQueue queue;
    for (int i = 0; i < 250; ++i) queue.AddCopy("x", 1);
    std::vector<unsigned char> scratch, payload(104 * 10, 1);
    unsigned char header[kPacketHeaderSize];
    PacketHeader{std::uint32_t(payload.size()), msg::kVideoFrame, 0}.Encode(header);
    EXPECT_FALSE(pacing::QueueMessage(queue, header, payload.data(), std::int32_t(payload.size()), 104, scratch));
    EXPECT_EQ(queue.Count(), 250);
    EXPECT_TRUE(pacing::QueueMessage(queue, header, payload.data(), 104 * 4, 104, scratch));  // 5 pieces
    EXPECT_EQ(queue.Count(), 255);
}

// The budget changes mid-frame: the next tick sends at the new size.
TEST(VideoPacing, EveryTickSendsAtTheBudgetOfThatTick) {
    FrameQueue queue;
    ChunkSender sender(queue);
    std::vector<unsigned char> scratch, payload(5000, 2);
    unsigned char header[kPacketHeaderSize];
    PacketHeader{5000, msg::kVideoFrame, 0}.Encode(header);
    ASSERT_TRUE(pacing::QueueMessage(queue, header, payload.data(), 5000, 104, scratch));
    const ChunkSender::SendFunction send = [](const unsigned char*, std::int32_t) { return true; };
    EXPECT_EQ(sender.Tick(104, send), 104);
    EXPECT_EQ(sender.Tick(50, send), 50);    // half of a queued piece
    EXPECT_EQ(sender.Tick(300, send), 300);  // the rest of it and more
    // A send that fails sends nothing of what is left.
    const ChunkSender::SendFunction fail = [](const unsigned char*, std::int32_t) { return false; };
    EXPECT_EQ(sender.Tick(104, fail), 0);
    EXPECT_EQ(sender.PendingBytes(1 << 20), 5012 - 454);
}

// The sender's allowance driven tick by tick over a line, with a coder that
// queues the frame it was asked for before the next tick (coding is quicker
// than a tick). Each frame is followed from the tick it was asked for (its
// grab) to the tick its last byte was written. With keyFrameFirst the
// first size of the list is a key frame's, which the sender does not take
// as the size to expect.
struct CreditFigures {
    std::vector<std::int32_t> writes;   // bytes of each write
    std::vector<std::int32_t> perTick;  // bytes written in each tick
    std::vector<int> ticksToLeave;      // per frame: from its grab to its last byte written
    std::vector<int> framesPerWrite;    // frames that ended in each write
    std::vector<int> writesPerDelta;    // per frame but key frames: the writes that carried some of it
    std::int64_t sent = 0;
};

CreditFigures RunCredit(std::int32_t budget, std::int32_t callBudget, const std::vector<std::int32_t>& frameSizes,
                        bool keyFrameFirst, int ticks) {
    struct Message {
        std::int64_t left;
        int askedAt;
        bool keyFrame;
        int writes;
    };
    std::deque<Message> queue;
    pacing::WriteCredit credit;
    credit.Restart();
    CreditFigures f;
    std::size_t next = 0;
    std::int32_t lastDelta = 0;
    int askedAt = -1;
    for (int tick = 0; tick < ticks; ++tick) {
        if (askedAt >= 0) {
            const bool keyFrame = keyFrameFirst && next % frameSizes.size() == 0;
            const std::int32_t message = pacing::kHeaderBytes + frameSizes[next++ % frameSizes.size()];
            if (!keyFrame) lastDelta = message;
            queue.push_back({message, askedAt, keyFrame, 0});
            askedAt = -1;
        }
        credit.Tick(pacing::ChunkSize(budget), pacing::ChunkSize(callBudget), lastDelta);
        f.perTick.push_back(0);
        std::int64_t pending = 0;
        for (const Message& m : queue) pending += m.left;
        if (credit.WriteDue(pending)) {
            std::int64_t bytes = std::min<std::int64_t>(credit.Allowance(), pending), write = bytes;
            int ended = 0;
            while (bytes > 0) {
                const std::int64_t taken = std::min(bytes, queue.front().left);
                queue.front().left -= taken;
                ++queue.front().writes;
                bytes -= taken;
                if (queue.front().left == 0) {
                    f.ticksToLeave.push_back(tick - queue.front().askedAt);
                    if (!queue.front().keyFrame) f.writesPerDelta.push_back(queue.front().writes);
                    ++ended;
                    queue.pop_front();
                }
            }
            credit.Wrote(std::int32_t(write));
            f.writes.push_back(std::int32_t(write));
            f.perTick.back() = std::int32_t(write);
            f.framesPerWrite.push_back(ended);
            f.sent += write;
            pending -= write;
        }
        if (credit.WantsFrame(pending)) askedAt = tick;
    }
    return f;
}

TEST(WriteCredit, AFrameIsGrabbedForTheWriteThatCarriesItAndLeavesAsSoonAsTheRateAllows) {
    struct Row {
        const char* what;
        std::int32_t budget;      // the frames': the line's or the call's, the lower
        std::int32_t callBudget;  // what the peer allows
        std::vector<std::int32_t> frameSizes;
        bool keyFrameFirst;
        int mostTicksToLeave;    // from its grab to its last byte on the wire
        int mostFramesPerWrite;  // that end in one write
        int mostWritesPerDelta;  // that carry some of a delta
        double leastShare;       // of the budget carried over the run
    };
    const Row rows[] = {
        // 43-byte chunks, written 12 at a time: a frame of half a write
        // goes alone, a tick after its grab (more when it is longer than
        // the one before), instead of waiting for a second frame and then
        // a whole write.
        {"a share of 64 kbit/s, frames of half a write", 866, 125895, {280, 250, 310}, false, 3, 1, 1, 0.95},
        // A key frame takes no longer than its bytes at the rate (18 ticks)
        // from the tick after its grab; the delta after it may start in the
        // key frame's last write.
        {"a key frame of one and a half writes among them", 866, 125895, {750, 280, 280, 280}, true, 19, 1, 2, 0.95},
        // Tiny frames: one a segment, the segments no closer than
        // kMinEarlyWrite of the rate; the allowance is not the limit then.
        {"a share of 64 kbit/s, tiny frames", 866, 125895, {20}, false, 1, 1, 1, 0.0},
        // Where the call's budget is the line's, no second carries more
        // than it: a frame may wait for the second to have room, or leave
        // in two writes.
        {"speed 0, small deltas", 2095, 2095, {300}, false, 4, 1, 2, 0.85},
        // Frames shorter than kMinEarlyWrite pay for that much of it each.
        {"speed 0, a delta of a write and a half among short ones", 2095, 2095, {700, 100, 100, 300}, false, 10, 2,
         2, 0.7},
        // Deltas longer than a batched write leave whole, in one write.
        {"a share of a shared 64 kbit/s line, deltas over a write", 1500, 125895, {600, 550, 580}, false, 6, 1, 1,
         0.95},
        // So does one a third longer than the last; the frame after it is
        // grabbed for a write as long, and the line idles meanwhile.
        {"a share of a shared 64 kbit/s line, a long delta among shorter ones", 1500, 125895, {450, 450, 600}, false,
         5, 1, 1, 0.9},
        // No write is longer than kMaxFrameWriteBytes.
        {"a share of a shared 64 kbit/s line, deltas over the longest write", 1500, 125895, {1300, 1400, 1200}, false,
         15, 1, 2, 0.9},
        // Chunks of a whole write: one chunk every tick, never idle.
        {"speed 3, frames of several chunks", 29895, 29895, {5000}, false, 5, 1, 5, 0.99},
        {"speed 4, frames under a chunk", 125895, 125895, {2279}, false, 1, 1, 1, 2291.0 * 20 / 125895 - 0.01},
    };
    constexpr int kTicks = 600;  // 30 s
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CreditFigures f = RunCredit(row.budget, row.callBudget, row.frameSizes, row.keyFrameFirst, kTicks);
        ASSERT_GT(f.ticksToLeave.size(), 10u);
        EXPECT_LE(*std::max_element(f.ticksToLeave.begin(), f.ticksToLeave.end()), row.mostTicksToLeave);
        // The peer sees every frame: none ends in the write of another.
        EXPECT_LE(*std::max_element(f.framesPerWrite.begin(), f.framesPerWrite.end()), row.mostFramesPerWrite);
        EXPECT_LE(*std::max_element(f.writesPerDelta.begin(), f.writesPerDelta.end()), row.mostWritesPerDelta);
        const std::int32_t chunk = pacing::ChunkSize(row.budget);
        EXPECT_LE(*std::max_element(f.writes.begin(), f.writes.end()),
                  std::max(chunk * pacing::TicksPerWrite(chunk), pacing::kMaxFrameWriteBytes));
        EXPECT_LE(f.writes.size(),
                  std::min<std::size_t>(kTicks, std::size_t(kTicks) * chunk / pacing::kMinEarlyWrite + 1));
        // Never above the frames' budget over the run, nor above the call's in any second.
        EXPECT_LE(f.sent, std::int64_t(chunk) * kTicks);
        for (std::size_t from = 0; from + pacing::kChunksPerSecond <= f.perTick.size(); ++from) {
            std::int64_t second = 0;
            for (int t = 0; t < pacing::kChunksPerSecond; ++t) second += f.perTick[from + std::size_t(t)];
            ASSERT_LE(second, std::int64_t(pacing::ChunkSize(row.callBudget)) * pacing::kChunksPerSecond)
                << "from tick " << from;
        }
        EXPECT_GE(double(f.sent) / (double(chunk) * kTicks), row.leastShare);
    }
}

// A frame too long for the line is coded again only where that leaves
// sooner: a late delta shorter than a key frame goes as it is when the
// key frame coded again (the peer never having got this coding) would be
// no coarser than the stream's last one, so no shorter; the frames after
// it are coarser either way.
TEST(QualityCeiling, ATooLongFrameIsCodedAgainOnlyWhereThatLeavesSooner) {
    struct Row {
        const char* what;
        // The stream's last key frame (no length: none yet); its quality a step of 2000.
        std::int32_t keyQuality, keyLength;
        std::int32_t quality;  // the frame's
        bool fits, keyFrame;
        std::int32_t length;
        bool codeAgain;
        std::int32_t qualityAfter;
    };
    const Row rows[] = {
        {"a late delta after the quality climbed back from a coarsest key frame", 0, 750, 500, true, false, 320, false,
         0},
        {"a late delta whose key frame coded again would be as fine as the last", 2000, 1500, 4000, true, false, 800,
         false, 2000},
        {"a late delta as long as the key frame", 0, 750, 500, true, false, 750, true, 0},
        {"a late delta longer than the key frame", 0, 750, 2000, true, false, 1200, true, 0},
        {"a late delta whose coarser key frame would be coarser than the last", 10000, 20000, 10000, true, false, 5000,
         true, 8000},
        {"a short delta the queue cannot take", 0, 750, 2500, false, false, 320, true, 500},
        {"a late key frame", 0, 750, 2500, true, true, 700, true, 500},
        {"a late delta before any key frame", 0, 0, 2500, true, false, 320, true, 500},
        {"a late frame at the coarsest quality", 0, 750, 0, true, false, 1200, false, 0},
    };
    for (const Row& row : rows) {
        QualityCeiling quality;
        quality.Restart(10000);
        while (quality.Current() > row.keyQuality) quality.Coarser();
        if (row.keyLength > 0) quality.Fitted(false, true, row.keyLength);
        while (quality.Current() > row.quality) quality.Coarser();
        while (quality.Current() < row.quality) quality.Fitted(true, false, 100);  // climbs back
        ASSERT_EQ(quality.Current(), row.quality) << row.what;
        EXPECT_EQ(quality.CodeAgain(row.fits, row.keyFrame, row.length), row.codeAgain) << row.what;
        EXPECT_EQ(quality.Current(), row.qualityAfter) << row.what;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "wire/FrameQueue.h"

namespace {

std::vector<unsigned char> Bytes(int count) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
    return bytes;
}

void Fill(FrameQueue& queue, int entries) {
    unsigned char byte = 7;
    for (int i = 0; i < entries; ++i) queue.AddCopy(&byte, 1);
}

std::vector<int> Lengths(FrameQueue& queue) {
    std::vector<int> lengths;
    for (int i = 0; FrameBlock* block = queue.Get(i); ++i) lengths.push_back(block->Length());
    return lengths;
}

// One row: a queue prefilled with `queued` one-byte entries gets `length`
// bytes in pieces of `pieceSize`.
struct PiecesCase {
    std::string name;
    int queued;
    int length;
    int pieceSize;
    int expectedResult;
    int expectedCount;
    std::vector<int> expectedNewLengths;  // lengths of the entries behind the prefill
};

void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }

class FrameQueuePieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(FrameQueuePieces, CutsAndBoundsAsTabled) {
    const PiecesCase& c = GetParam();
    FrameQueue queue;
    Fill(queue, c.queued);
    std::vector<unsigned char> data = Bytes(c.length);
    EXPECT_EQ(queue.AddPieces(data.data(), c.length, c.pieceSize), c.expectedResult);
    EXPECT_EQ(queue.Count(), c.expectedCount);
    std::vector<int> lengths = Lengths(queue);
    std::vector<int> added(lengths.begin() + std::min<std::size_t>(c.queued, lengths.size()), lengths.end());
    EXPECT_EQ(added, c.expectedNewLengths);
    // The pieces hold the buffer's bytes in order.
    int offset = 0;
    for (int i = c.queued; FrameBlock* block = queue.Get(i); ++i) {
        ASSERT_EQ(std::vector<unsigned char>(block->Data(), block->Data() + block->Length()),
                  std::vector<unsigned char>(data.begin() + offset, data.begin() + offset + block->Length()));
        offset += block->Length();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameQueuePieces,
    ::testing::Values(PiecesCase{"RemainderPieceLast", 0, 1000, 300, 3, 4, {300, 300, 300, 100}},
                      PiecesCase{"ExactMultiple", 0, 900, 300, 2, 3, {300, 300, 300}},
                      PiecesCase{"OnePieceSmallerThanSize", 0, 10, 300, 0, 1, {10}},
                      PiecesCase{"RefusedWhenQuotientReachesCapacity", 253, 1000, 300, -1, 253, {}},
                      PiecesCase{"AcceptedJustBelowAndFillsTheQueue", 252, 1000, 300, 3, 256, {300, 300, 300, 100}},
                      PiecesCase{"ExactMultipleAtTheBoundRefused", 253, 900, 300, -1, 253, {}},
                      PiecesCase{"ZeroPieceSizeRefused", 0, 100, 0, -1, 0, {}},
                      PiecesCase{"EmptyBufferRefused", 0, 0, 300, -1, 0, {}}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return info.param.name; });

TEST(FrameQueue, HoldsAtMost256Entries) {
    FrameQueue queue;
    unsigned char byte = 1;
    for (int i = 1; i <= 255; ++i) ASSERT_EQ(queue.AddCopy(&byte, 1), i);
    EXPECT_EQ(queue.AddCopy(&byte, 1), 256);
    EXPECT_EQ(queue.AddCopy(&byte, 1), -1);
    EXPECT_EQ(queue.Count(), 256);
    EXPECT_EQ(queue.Get(256), nullptr);
    EXPECT_FALSE(queue.RemoveAt(256));
    EXPECT_EQ(queue.Count(), 256);
}

TEST(FrameQueue, KeepsOrderAndCopiesTheCallersBytes) {
    FrameQueue queue;
    std::string first = "first", second = "second";
    queue.AddCopy(first.data(), static_cast<int>(first.size()));
    queue.AddCopy(second.data(), static_cast<int>(second.size()));
    first = "XXXXX";  // the caller's buffer is free once the add returns
    FrameBlock* oldest = queue.Get(0);
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(oldest->Data()), oldest->Length()), "first");
    ASSERT_TRUE(queue.RemoveAt(0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(queue.Get(0)->Data()), queue.Get(0)->Length()), "second");
    EXPECT_EQ(queue.Get(1), nullptr);
}

TEST(FrameQueue, RemovingFromTheMiddleShiftsTheRestDown) {
    FrameQueue queue;
    for (int length : {1, 2, 3}) {
        std::vector<unsigned char> data = Bytes(length);
        queue.AddCopy(data.data(), length);
    }
    ASSERT_TRUE(queue.RemoveAt(1));
    EXPECT_EQ(Lengths(queue), (std::vector<int>{1, 3}));
}

TEST(FrameQueue, EventsFollowAddsRemovalsAndClear) {
    FrameQueue queue;
    EXPECT_TRUE(queue.EmptyEvent().IsSet());
    EXPECT_FALSE(queue.DataEvent().IsSet());

    Fill(queue, 2);
    EXPECT_TRUE(queue.DataEvent().IsSet());
    EXPECT_TRUE(queue.EmptyEvent().IsSet());  // the queue never resets it
    queue.EmptyEvent().Reset();
    queue.DataEvent().Reset();

    ASSERT_TRUE(queue.RemoveAt(0));
    EXPECT_FALSE(queue.EmptyEvent().IsSet());  // one of two removed
    ASSERT_TRUE(queue.RemoveAt(0));
    EXPECT_TRUE(queue.EmptyEvent().IsSet());  // the only entry removed
    EXPECT_FALSE(queue.DataEvent().IsSet());  // only the consumer resets it, only adds set it

    queue.EmptyEvent().Reset();
    queue.Clear();  // on an empty queue
    EXPECT_TRUE(queue.EmptyEvent().IsSet());

    Fill(queue, 3);
    queue.EmptyEvent().Reset();
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(queue.EmptyEvent().IsSet());

    unsigned char byte = 1;
    queue.DataEvent().Reset();
    Fill(queue, 256);
    queue.DataEvent().Reset();
    EXPECT_EQ(queue.AddCopy(&byte, 1), -1);
    EXPECT_FALSE(queue.DataEvent().IsSet());  // a refused add signals nothing
}

TEST(FrameQueue, ProducerAndConsumerThreadsLoseNothing) {
    FrameQueue queue;
    constexpr int kBlocks = 5000;
    std::thread producer([&queue] {
        for (int i = 0; i < kBlocks; ++i) {
            while (queue.AddCopy(&i, sizeof i) < 0) std::this_thread::yield();
        }
    });
    int expected = 0;
    while (expected < kBlocks) {
        queue.DataEvent().Wait(100);
        queue.DataEvent().Reset();
        while (FrameBlock* block = queue.Get(0)) {
            int value = 0;
            std::memcpy(&value, block->Data(), sizeof value);
            ASSERT_EQ(value, expected++);
            queue.RemoveAt(0);
        }
    }
    producer.join();
    EXPECT_EQ(queue.Count(), 0);
}

}  // namespace

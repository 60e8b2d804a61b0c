// The playback buffer against a simulated line and player, driven by a
// simulated clock: a sender records a datagram of six frames every 120 ms,
// the line delays or loses each one, the receiving thread takes each
// datagram as it arrives and starts the player when the buffer says its
// first block is due, the player asks for its next block whenever it gives
// one back, and the sound driver takes 40 ms per block. Each frame carries
// its number in its first bits, so what was played, repeated or skipped
// shows in the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "audio/GsmFrame.h"
#include "audio/VoicePlayout.h"

namespace {

constexpr int kFramesPerDatagram = 6;
constexpr int kDatagramMs = 120;
constexpr std::uint32_t kFirstStamp = 4294960000u;  // wraps during the run
constexpr int kSpeechLoudness = 40;
constexpr int kLead = 1;           // blocks the player is given ahead, as the audio channel does
constexpr int kAhead = kLead + 1;  // and the one the driver holds

// A frame numbered n (12 bits in its first reflection coefficients), at
// the given amplitude in every subframe.
GsmFrame NumberedFrame(int n, int loudness) {
    unsigned char block[VoicePlayout::kBlockBytes] = {};
    block[0] = static_cast<unsigned char>(n & 0xff);
    block[1] = static_cast<unsigned char>((n >> 8) & 0x0f);
    GsmFrame frame = GsmFrame::FromBlock(block, 0);
    for (int s = 0; s < GsmFrame::kSubframes; ++s) frame.SetAmplitude(s, loudness);
    return frame;
}

int NumberOf(const GsmFrame& frame) {
    unsigned char block[VoicePlayout::kBlockBytes] = {};
    GsmFrame::ToBlock(frame, frame, block);
    return block[0] | (block[1] & 0x0f) << 8;
}

struct Played {
    int number;   // the frame's number, or that of the frame it repeats
    bool repeat;  // the same number as the frame before
    int loudness;
    double delayMs;  // from the moment the frame was spoken to the moment it sounds
};

struct Line {
    std::function<bool(int)> lost = [](int) { return false; };
    std::function<double(int)> lateMs = [](int) { return 0.0; };  // beyond 5 ms of transit
    std::function<int(int)> loudness = [](int) { return kSpeechLoudness; };
};

// Runs datagrams 0..count-1 over the line and returns every frame played.
std::vector<Played> RunLine(const Line& line, int count, VoicePlayout* watched = nullptr,
                            std::vector<int>* targets = nullptr) {
    VoicePlayout local(kAhead);
    VoicePlayout& playout = watched ? *watched : local;
    struct Datagram {
        double arrivesMs;
        int n;
    };
    std::vector<Datagram> line_;
    for (int n = 0; n < count; ++n) {
        if (!line.lost(n)) line_.push_back({(n + 1) * kDatagramMs + 5 + line.lateMs(n), n});
    }
    std::stable_sort(line_.begin(), line_.end(),
                     [](const Datagram& a, const Datagram& b) { return a.arrivesMs < b.arrivesMs; });
    std::vector<Played> played;
    std::deque<std::vector<unsigned char>> handed;  // given to the player, not yet taken by its driver
    std::int64_t soundingEnds = 0;                  // when the block the driver plays now ends
    std::size_t delivered = 0;
    const std::int64_t endMs = (count + 20) * kDatagramMs;
    for (std::int64_t now = 0; now < endMs; ++now) {
        // The driver takes the next block as the one before ends (or at
        // once when it has none), and the player gives its buffer back.
        bool returned = false;
        if (!handed.empty() && now >= soundingEnds) {
            for (int f = 0; f < 2; ++f) {
                GsmFrame frame = GsmFrame::FromBlock(handed.front().data(), f);
                int number = NumberOf(frame);
                bool repeat = !played.empty() && played.back().number == number;
                double spokenMs = (number / 6) * double(kDatagramMs) + (number % 6) * 20;
                played.push_back({number, repeat, frame.Loudness(), double(now + 20 * f) - spokenMs});
            }
            handed.pop_front();
            soundingEnds = now + VoicePlayout::kBlockMs;
            returned = true;
        }
        // The receiving thread wakes for a datagram.
        const bool pass = delivered < line_.size() && line_[delivered].arrivesMs <= now;
        if (pass) {
            for (; delivered < line_.size() && line_[delivered].arrivesMs <= now; ++delivered) {
                int n = line_[delivered].n;
                unsigned char payload[3 * VoicePlayout::kBlockBytes];
                for (int b = 0; b < 3; ++b) {
                    GsmFrame::ToBlock(NumberedFrame(n * 6 + 2 * b, line.loudness(n)),
                                      NumberedFrame(n * 6 + 2 * b + 1, line.loudness(n)),
                                      payload + b * VoicePlayout::kBlockBytes);
                }
                playout.Arrive(kFirstStamp + std::uint32_t((n + 1) * kDatagramMs), payload, sizeof payload, now);
            }
        }
        if (targets && now % 20 == 7) targets->push_back(playout.TargetMs(now));
        if (!pass && !returned && playout.StartsInMs(now) != 0) continue;
        unsigned char block[VoicePlayout::kBlockBytes];
        while (int(handed.size()) < kLead && playout.NextBlock(now, block)) {
            handed.emplace_back(block, block + sizeof block);
        }
    }
    return played;
}

std::vector<int> Numbers(const std::vector<Played>& played, bool withRepeats) {
    std::vector<int> numbers;
    for (const Played& p : played) {
        if (withRepeats || !p.repeat) numbers.push_back(p.number);
    }
    return numbers;
}

// The play delay of the first frame of datagram n that was played.
double DelayOf(const std::vector<Played>& played, int n) {
    for (const Played& p : played) {
        if (!p.repeat && p.number / 6 == n) return p.delayMs;
    }
    return -1;
}

TEST(VoicePlayout, ACleanLinePlaysEveryFrameOnceInOrderAtOneDelay) {
    std::vector<Played> played = RunLine(Line{}, 100);
    ASSERT_GE(played.size(), 600u);
    // Repeats only after the end of the stream, as it fades out.
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(played[std::size_t(i)].number, i);
        ASSERT_FALSE(played[std::size_t(i)].repeat) << i;
    }
    EXPECT_EQ(DelayOf(played, 10), DelayOf(played, 90));
}

TEST(VoicePlayout, LostDatagramsAreConcealedInTheirPlaceAndTheDelayStays) {
    struct Case {
        const char* what;
        std::vector<int> lost;
    } cases[] = {
        {"one datagram", {20}},
        {"two apart", {20, 40}},
        {"a burst of three", {30, 31, 32}},
    };
    for (const Case& c : cases) {
        Line line;
        line.lost = [&](int n) { return std::find(c.lost.begin(), c.lost.end(), n) != c.lost.end(); };
        std::vector<Played> played = RunLine(line, 80);
        std::vector<int> numbers = Numbers(played, true);
        // Each lost frame's turn is taken by a repeat of the frame before
        // it; nothing is added or skipped around it.
        int lostFrames = int(c.lost.size()) * kFramesPerDatagram;
        int repeatsInCall = 0;  // the fade after the stream's end left out
        for (const Played& p : played) repeatsInCall += p.repeat && p.number < 80 * 6 - 1;
        EXPECT_EQ(repeatsInCall, lostFrames) << c.what;
        EXPECT_EQ(DelayOf(played, 10), DelayOf(played, 70)) << c.what;
    }
}

TEST(VoicePlayout, ConcealedRepeatsAreMutedOverSuccessiveLosses) {
    Line line;
    line.lost = [](int n) { return n >= 20 && n < 24; };  // 480 ms
    std::vector<Played> played = RunLine(line, 40);
    std::vector<int> levels;
    for (const Played& p : played) {
        if (p.repeat && p.number == 20 * 6 - 1) levels.push_back(p.loudness);
    }
    ASSERT_EQ(levels.size(), 24u);
    EXPECT_EQ(levels[0], kSpeechLoudness);  // the first lost frame: the last good one as it was
    for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LE(levels[i], levels[i - 1]) << i;
    EXPECT_EQ(levels[15], 0);  // silent after 320 ms
}

TEST(VoicePlayout, ADatagramBehindTheNextIsPlayedInItsPlace) {
    Line line;
    // A spell of datagrams 150 ms late has made the buffer hold enough;
    // then datagram 14 arrives 1 ms behind 15, before its own turn.
    line.lateMs = [](int n) { return (n >= 8 && n <= 10) ? 150.0 : n == 14 ? 121.0 : 0.0; };
    std::vector<Played> played = RunLine(line, 30);
    std::vector<int> numbers = Numbers(played, false);
    // Every frame up to the end of datagram 15 in its place; after that the
    // buffer may give back what the late spell made it hold (a skipped
    // frame), but never plays a frame out of its order.
    for (int i = 0; i < 16 * 6; ++i) ASSERT_EQ(numbers[std::size_t(i)], i);
    for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_GT(numbers[i], numbers[i - 1]) << i;
    EXPECT_GE(numbers.size(), 30u * 6 - 2);
    for (const Played& p : played) {
        if (p.number >= 13 * 6 && p.number < 16 * 6) {
            EXPECT_FALSE(p.repeat) << p.number;
        }
    }
}

TEST(VoicePlayout, TheTargetFollowsJitterUpAndBackDown) {
    Line line;
    // 0..100 ms of jitter from 2.4 s to 7.2 s.
    line.lateMs = [](int n) { return (n >= 20 && n < 60) ? (n * 37 % 101) : 0.0; };
    VoicePlayout playout(kAhead);
    std::vector<int> targets;  // one every 20 ms
    std::vector<Played> played = RunLine(line, 140, &playout, &targets);
    auto targetAt = [&](double seconds) { return targets[std::size_t(seconds * 50)]; };
    int clean = targetAt(2.0);
    EXPECT_GE(targetAt(6.0), 100);
    EXPECT_LE(targetAt(10.0), clean + 10);
    // Frames late by the jitter were waited for, not lost, once the target had grown.
    std::vector<int> numbers = Numbers(played, false);
    EXPECT_GE(numbers.size(), 140u * 6 - 24);
    // 5 s after the jitter ends the delay is back.
    EXPECT_NEAR(DelayOf(played, 100), DelayOf(played, 15), 20);
}

TEST(VoicePlayout, AStallIsGivenBackWithinSecondsOfItsEnd) {
    for (int stallMs : {500, 1500}) {
        Line line;
        // Everything sent during the stall arrives at its end.
        line.lateMs = [&](int n) {
            double sent = (n + 1) * kDatagramMs;
            return (sent >= 3000 && sent < 3000 + stallMs) ? 3000 + stallMs - sent : 0.0;
        };
        std::vector<Played> played = RunLine(line, 120, nullptr);
        int afterStall = (3000 + stallMs + 5000) / kDatagramMs;
        EXPECT_NEAR(DelayOf(played, afterStall), DelayOf(played, 15), 20) << stallMs;
    }
}

TEST(VoicePlayout, QuietFramesAreWhereTheBufferShrinks) {
    Line line;
    line.lateMs = [](int n) { return (n >= 10 && n <= 12) ? 150.0 : 0.0; };
    // Quiet every other datagram.
    line.loudness = [](int n) { return n % 2 ? 5 : kSpeechLoudness; };
    std::vector<Played> played = RunLine(line, 60);
    std::vector<int> numbers = Numbers(played, false);
    // Frames skipped to give the delay back were quiet ones.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        for (int skipped = numbers[i - 1] + 1; skipped < numbers[i]; ++skipped) {
            EXPECT_EQ((skipped / 6) % 2, 1) << "frame " << skipped << " was skipped in speech";
        }
    }
}

// A filling buffer says when its first block is due, so the receiving
// thread can sleep until then; nothing is due before, and an idle or a
// playing buffer names no time.
TEST(VoicePlayout, AFillingBufferNamesTheMomentItsFirstBlockIsDue) {
    VoicePlayout playout(kAhead);
    unsigned char block[VoicePlayout::kBlockBytes];
    EXPECT_EQ(playout.StartsInMs(0), -1);
    std::vector<unsigned char> payload(3 * VoicePlayout::kBlockBytes, 0);
    playout.Arrive(kFirstStamp, payload.data(), std::uint32_t(payload.size()), 1000);
    const int due = playout.StartsInMs(1000);
    // Its share of the target, and the blocks the player takes ahead.
    EXPECT_GE(due, (kAhead - 1) * VoicePlayout::kBlockMs);
    for (int waited = 0; waited < due; waited += 7) {
        EXPECT_EQ(playout.StartsInMs(1000 + waited), due - waited);
        EXPECT_FALSE(playout.NextBlock(1000 + waited, block)) << waited;
    }
    EXPECT_EQ(playout.StartsInMs(1000 + due + 5), 0);
    EXPECT_TRUE(playout.NextBlock(1000 + due, block));
    EXPECT_EQ(playout.StartsInMs(1000 + due), -1);
}

TEST(VoicePlayout, MadeUpStampsAndFloodsKeepTheBufferWithinItsBounds) {
    // Stamps that leap back and forth by up to 2^31 ms, tens of thousands
    // of datagrams within a second, and whatever lengths: the target stays
    // within its bound and the player keeps getting whole blocks.
    VoicePlayout playout(kAhead);
    std::vector<unsigned char> payload(62 * VoicePlayout::kBlockBytes, 0x5a);
    std::uint32_t stamp = 1;
    unsigned char block[VoicePlayout::kBlockBytes];
    int blocks = 0;
    for (int i = 0; i < 20000; ++i) {
        stamp += (i % 3 == 0) ? 0x7fffffffu : std::uint32_t(i * 7919);
        std::int64_t now = i / 20;  // a thousand milliseconds in all
        playout.Arrive(stamp, payload.data(), std::uint32_t((i % 62 + 1) * VoicePlayout::kBlockBytes), now);
        if (playout.NextBlock(now, block)) ++blocks;
        ASSERT_LE(playout.TargetMs(now), VoicePlayout::kMaxTargetMs);
    }
    EXPECT_GT(blocks, 0);
}

}  // namespace

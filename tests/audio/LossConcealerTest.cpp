// Concealment of lost frames before the GSM 06.10 decoder: frames taken out
// of the voice format's blocks and put back whole, a lost frame replaced by
// the last good one and muted over successive losses, and no click where a
// loss starts or ends. Speech is espeak's, coded by our coder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "SpeechMatch.h"
#include "audio/GsmFrame.h"
#include "audio/LossConcealer.h"
#include "audio/gsm/Gsm610Codec.h"

namespace {

constexpr int kFrameSamples = 160;
constexpr double kZeroAmplitudeFloor = 120;  // RMS

class LossConcealerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QTemporaryDir dir;
        speech::Samples spoken =
            speech::ReadWav(speech::MakeSpeech(dir.path().toStdString(), "s", "we were away a year ago, all alone"));
        ASSERT_FALSE(spoken.empty()) << "espeak-ng and sox are needed";
        Gsm610Codec coder;
        unsigned char block[Gsm610Codec::kBlockBytes];
        for (std::size_t at = 0; at + Gsm610Codec::kBlockSamples <= spoken.size(); at += Gsm610Codec::kBlockSamples) {
            coder.Encode(spoken.data() + at, block);
            blocks_.emplace_back(block, block + sizeof block);
            frames_.push_back(GsmFrame::FromBlock(block, 0));
            frames_.push_back(GsmFrame::FromBlock(block, 1));
        }
    }

    // The frames decoded in pairs through one decoder, as the player does.
    static speech::Samples Decode(const std::vector<GsmFrame>& frames) {
        Gsm610Codec decoder;
        speech::Samples out(frames.size() / 2 * Gsm610Codec::kBlockSamples);
        unsigned char block[Gsm610Codec::kBlockBytes];
        for (std::size_t f = 0; f + 1 < frames.size(); f += 2) {
            GsmFrame::ToBlock(frames[f], frames[f + 1], block);
            decoder.Decode(block, out.data() + f * kFrameSamples);
        }
        return out;
    }

    // The loudest 20 ms frame of the speech: where a loss is easiest to hear.
    std::size_t LoudestFrame() const {
        std::size_t best = 0;
        for (std::size_t f = 0; f < frames_.size(); ++f) {
            if (frames_[f].Loudness() > frames_[best].Loudness()) best = f;
        }
        return best;
    }

    std::vector<std::vector<unsigned char>> blocks_;
    std::vector<GsmFrame> frames_;
};

double Rms(const speech::Samples& s, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

int LargestStep(const speech::Samples& s, std::size_t from, std::size_t to) {
    int largest = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < s.size(); ++i) {
        largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    }
    return largest;
}

TEST_F(LossConcealerTest, FramesComeOutOfTheirBlocksAndGoBackWhole) {
    for (const auto& block : blocks_) {
        unsigned char rebuilt[Gsm610Codec::kBlockBytes] = {};
        GsmFrame::ToBlock(GsmFrame::FromBlock(block.data(), 0), GsmFrame::FromBlock(block.data(), 1), rebuilt);
        ASSERT_TRUE(std::equal(block.begin(), block.end(), rebuilt));
    }
}

TEST_F(LossConcealerTest, EightAmplitudeStepsDownHalveTheDecodedLevelOfEitherFrame) {
    // Where the amplitudes sit in the bits: taking 8 steps off every
    // subframe's block amplitude halves what the loud frames decode to,
    // counted apart for the first and the second frame of the blocks.
    std::vector<GsmFrame> quieter = frames_;
    for (GsmFrame& frame : quieter) {
        for (int s = 0; s < GsmFrame::kSubframes; ++s) frame.SetAmplitude(s, frame.Amplitude(s) - 8);
    }
    speech::Samples full = Decode(frames_), half = Decode(quieter);
    const int loud = frames_[LoudestFrame()].Loudness() - 8;
    for (std::size_t which = 0; which < 2; ++which) {
        double fullEnergy = 0, halfEnergy = 0;
        for (std::size_t f = which; f < frames_.size(); f += 2) {
            if (frames_[f].Loudness() < loud) continue;
            fullEnergy += std::pow(Rms(full, f * kFrameSamples, kFrameSamples), 2);
            halfEnergy += std::pow(Rms(half, f * kFrameSamples, kFrameSamples), 2);
        }
        ASSERT_GT(fullEnergy, 0);
        EXPECT_NEAR(std::sqrt(halfEnergy / fullEnergy), 0.5, 0.1) << "frame " << which << " of its block";
    }
}

TEST_F(LossConcealerTest, ALostFrameIsTheLastGoodOneThenMutedUntilSilent) {
    LossConcealer concealer;
    const GsmFrame& good = frames_[LoudestFrame()];
    concealer.Good(good);
    std::vector<GsmFrame> repeats;
    for (int i = 0; i < LossConcealer::kSilentAfter + 2; ++i) repeats.push_back(concealer.Lost());
    EXPECT_TRUE(repeats[0] == good);  // substituted as it was
    for (std::size_t i = 1; i < repeats.size(); ++i) {
        for (int s = 0; s < GsmFrame::kSubframes; ++s) {
            EXPECT_LT(repeats[i].Amplitude(s), repeats[i - 1].Amplitude(s) + (repeats[i - 1].Amplitude(s) == 0))
                << "repeat " << i << " subframe " << s;
            EXPECT_LE(repeats[i].LtpGain(s), repeats[i - 1].LtpGain(s));
        }
    }
    EXPECT_EQ(repeats[LossConcealer::kSilentAfter - 1].Loudness(), 0);
    EXPECT_EQ(concealer.LostRun(), LossConcealer::kSilentAfter + 2);
    concealer.Good(good);
    EXPECT_EQ(concealer.LostRun(), 0);
}

TEST_F(LossConcealerTest, TheDecodedRepeatsFadeOutWithin320Ms) {
    // Frames from the loudest on are lost; what the decoder makes of the
    // repeats falls 30 dB within 16 frames, or to the floor the decoder
    // gives frames of zero amplitude (their pulses still decode to a little).
    std::size_t loud = LoudestFrame() / 2 * 2;
    LossConcealer concealer;
    std::vector<GsmFrame> played;
    for (std::size_t f = 0; f < loud; ++f) played.push_back(concealer.Good(frames_[f]));
    for (int i = 0; i < 20; ++i) played.push_back(concealer.Lost());
    speech::Samples out = Decode(played);
    double before = Rms(out, (loud - 1) * kFrameSamples, kFrameSamples);
    double late = Rms(out, (loud + LossConcealer::kSilentAfter) * kFrameSamples, 2 * kFrameSamples);
    EXPECT_GT(Rms(out, loud * kFrameSamples, kFrameSamples), before / 4) << "the first repeat carries on the sound";
    EXPECT_LT(late, std::max(before / 30, kZeroAmplitudeFloor)) << "30 dB down after 320 ms, or at the floor";
}

// How much the level changes across a sample position: the louder of the
// 10 ms either side over the quieter one.
double LevelJump(const speech::Samples& s, std::size_t at) {
    constexpr std::size_t kSide = 80;
    double before = Rms(s, at - kSide, kSide), after = Rms(s, at, kSide);
    return std::max(before, after) / std::max(1.0, std::min(before, after));
}

TEST_F(LossConcealerTest, NoClickWhereALossStartsOrEnds) {
    // Losses of one datagram (6 frames) and of three in a row (18) in loud
    // speech. At every edge the waveform's step stays within what the
    // speech itself does around it. Into a loss the sound carries on at
    // its level, and out of the short one it comes back faded in from the
    // muted level (12 dB down by then), not out of silence;
    // the same losses as hard silence (what a player that runs dry gives)
    // cut the sound off.
    const speech::Samples clean = Decode(frames_);
    struct Loss {
        std::size_t first, count;
    };
    std::size_t loud = LoudestFrame() / 2 * 2;
    ASSERT_GE(loud, 2u);
    const Loss losses[] = {{loud - 2, 6}, {loud + 30, 18}};
    ASSERT_LT(losses[1].first + losses[1].count + 4, frames_.size());

    std::vector<GsmFrame> concealed;
    LossConcealer concealer;
    speech::Samples withSilence = clean;
    for (std::size_t f = 0; f < frames_.size(); ++f) {
        bool lost = std::any_of(std::begin(losses), std::end(losses),
                                [&](const Loss& l) { return f >= l.first && f < l.first + l.count; });
        concealed.push_back(lost ? concealer.Lost() : concealer.Good(frames_[f]));
        if (lost) std::fill_n(withSilence.begin() + long(f * kFrameSamples), kFrameSamples, 0);
    }
    speech::Samples withConcealment = Decode(concealed);
    const std::size_t window = 2 * kFrameSamples;
    for (const Loss& l : losses) {
        std::size_t start = l.first * kFrameSamples, end = (l.first + l.count) * kFrameSamples;
        for (std::size_t edge : {start, end}) {
            EXPECT_LE(LargestStep(withConcealment, edge - 4, edge + 4),
                      LargestStep(clean, edge - window, edge + window))
                << "edge at sample " << edge;
        }
        EXPECT_LT(LevelJump(withConcealment, start), 3) << "into the loss at " << start;
        EXPECT_GT(LevelJump(withSilence, start), 10) << "the fixture hears a hard edge at " << start;
    }
    std::size_t shortEnd = (losses[0].first + losses[0].count) * kFrameSamples;
    EXPECT_LE(Rms(withConcealment, shortEnd, 80), Rms(clean, shortEnd, 80) * 1.1) << "faded in";
    EXPECT_GT(LevelJump(withSilence, shortEnd), 10);
}

}  // namespace

// A real copy of the phone hears a peer over a line that loses, reorders
// and stalls its voice (a wire-level peer that shapes its own sending):
// what the phone plays into its WAV file has no holes or clicks, keeps the
// speech, and is back to its delay after a stall.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "tests/e2e/ShapedVoicePeer.h"

namespace {

// The speech a peer sends and the phone it calls over a shaped line. The
// tests are named VoiceCall with the others that score speech through a
// call at its real pace.
class ShapedLine {
  public:
    ShapedLine() {
        const std::string d = dir_.path().toStdString();
        clip_ = speech::ReadWav(speech::MakeSpeech(
            d, "clip",
            "one two three four five six seven eight nine ten. The weather today is cold and clear, with a light "
            "wind from the north. Tomorrow we expect some snow in the mountains and rain near the coast."));
        if (!clip_.empty()) reference_ = speech::GsmRoundTrip(clip_);
    }
    bool Ready() const { return !reference_.empty(); }

    e2e::VoiceScore Call(const e2e::LineShape& shape, int earlyMs, int lateMs) {
        e2e::ShapedCall call;
        call.folder = dir_.path().toStdString();
        e2e::PlayedVoice voice = e2e::SendOverShapedLine(call, clip_, shape);
        EXPECT_TRUE(voice.ok) << voice.error;
        return e2e::ScoreVoice(reference_, voice, earlyMs, lateMs);
    }

  private:
    QTemporaryDir dir_;
    speech::Samples clip_, reference_;
};

TEST(VoiceCall, LostDatagramsAreConcealedWithoutHolesOrClicks) {
    ShapedLine line;
    ASSERT_TRUE(line.Ready()) << "espeak-ng and sox are needed";
    struct Case {
        const char* what;
        double share;
        int burst;
        double correlation;
    } cases[] = {{"5 % lost", 0.05, 1, 0.9}, {"10 % lost in bursts of 3", 0.10, 3, 0.8}};
    for (const Case& c : cases) {
        e2e::LineShape shape;
        shape.lossShare = c.share;
        shape.burst = c.burst;
        e2e::VoiceScore score = line.Call(shape, 1000, 4000);
        EXPECT_GE(score.correlation, c.correlation) << c.what;
        EXPECT_EQ(score.holes.count, 0) << c.what << ", longest " << score.holes.longestMs << " ms";
        EXPECT_EQ(score.clicks, 0) << c.what;
    }
}

TEST(VoiceCall, ADatagramBehindTheNextIsPlayedInItsPlace) {
    ShapedLine line;
    ASSERT_TRUE(line.Ready()) << "espeak-ng and sox are needed";
    e2e::LineShape shape;
    shape.reorderShare = 0.10;
    e2e::VoiceScore score = line.Call(shape, 1000, 4000);
    EXPECT_GE(score.correlation, 0.9);
    EXPECT_EQ(score.holes.count, 0);
    EXPECT_EQ(score.clicks, 0);
}

TEST(VoiceCall, ThePlayDelayComesBackAfterAStall) {
    ShapedLine line;
    ASSERT_TRUE(line.Ready()) << "espeak-ng and sox are needed";
    // The line holds 1.5 s of voice from 1.5 s on; 5 s after that the
    // phone plays as late as it did before.
    e2e::LineShape shape;
    shape.stallAtMs = 1500;
    shape.stallMs = 1500;
    e2e::VoiceScore score = line.Call(shape, 0, 1500 + 1500 + 5000);
    ASSERT_GT(score.delayEarlyMs, 0);
    ASSERT_GT(score.delayLateMs, 0);
    EXPECT_LT(std::abs(score.delayLateMs - score.delayEarlyMs), 40)
        << "before " << score.delayEarlyMs << " ms, after " << score.delayLateMs << " ms";
    EXPECT_EQ(score.clicks, 0);
}

}  // namespace

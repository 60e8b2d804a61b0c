// The echo's delay found from the far-end voice and the microphone alone:
// at lags before and after where the reports place it, through double
// talk and pauses, following a move, and not found in a microphone that
// hears only its own talker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/EchoDelayEstimator.h"
#include "tests/audio/EchoTalkers.h"

namespace {

constexpr int kFrame = EchoDelayEstimator::kFrameSamples;

using echo_talkers::Talkers;
using echo_talkers::Speech;

// A microphone that hears the far end lagSamples(t) later at a quarter of
// its amplitude (zero where that is before the start), plus the near end.
struct Microphone {
    const speech::Samples& far;
    const speech::Samples* near;  // null: nobody talks at this end
    int firstLag, secondLag, switchAt;

    std::int16_t At(std::size_t i) const {
        const long lag = static_cast<long>(i) < switchAt ? firstLag : secondLag;
        const long source = static_cast<long>(i) - lag;
        int value = (source >= 0 && source < static_cast<long>(far.size())) ? far[source] / 4 : 0;
        if (near && i < near->size()) value += (*near)[i];
        return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    }
};

// Feeds an estimator the far end 100 ms ahead of the microphone, as the
// echo path does.
constexpr int kNotFound = 1 << 20;
class Listener {
  public:
    Listener(const speech::Samples& far, const Microphone& microphone) : far_(far), microphone_(microphone) {}
    // Listens on up to sample `until`; the lag found, or kNotFound.
    int Until(std::size_t until) {
        std::int16_t frame[kFrame];
        for (; next_ + kFrame <= until; next_ += kFrame) {
            for (std::size_t ahead = next_ == 0 ? 0 : kAhead; ahead <= kAhead; ahead += kFrame) {
                for (int k = 0; k < kFrame; ++k) {
                    std::size_t p = next_ + ahead + k;
                    frame[k] = p < far_.size() ? far_[p] : 0;
                }
                estimator.AddFar(frame);
            }
            for (int k = 0; k < kFrame; ++k) frame[k] = microphone_.At(next_ + k);
            estimator.AddNear(frame);
        }
        return estimator.Found() ? estimator.LagSamples() : kNotFound;
    }
    EchoDelayEstimator estimator{-250, 500};

  private:
    static constexpr std::size_t kAhead = 10 * kFrame;
    const speech::Samples& far_;
    const Microphone microphone_;
    std::size_t next_ = 0;
};

constexpr int kStep = EchoDelayEstimator::kEnvelopeSamples;

struct LagCase {
    const char* name;
    int lagMs;
};

void PrintTo(const LagCase& c, std::ostream* out) { *out << c.name; }

class EchoDelayAtLag : public ::testing::TestWithParam<LagCase> {};

TEST_P(EchoDelayAtLag, IsFoundWithinAStepAndKeptThroughDoubleTalk) {
    const Talkers& talkers = Speech();
    ASSERT_FALSE(talkers.far.empty() || talkers.near.empty()) << "espeak-ng and sox are needed";
    const int lag = GetParam().lagMs * 8;
    // Two seconds of the far end alone, then the near end joins in.
    speech::Samples late(2 * 8000, 0);
    late.insert(late.end(), talkers.near.begin(), talkers.near.end());
    Listener listener(talkers.far, Microphone{talkers.far, &late, lag, lag, 0});
    EXPECT_NEAR(listener.Until(2 * 8000), lag, kStep);
    EXPECT_NEAR(listener.Until(talkers.far.size()), lag, kStep);
}

INSTANTIATE_TEST_SUITE_P(Lags, EchoDelayAtLag,
                         ::testing::Values(LagCase{"EarlierBy200ms", -200}, LagCase{"EarlierBy30ms", -30},
                                           LagCase{"AsReported", 0}, LagCase{"LaterBy37ms", 37},
                                           LagCase{"LaterBy300ms", 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EchoDelayEstimator, FollowsTheEchoWhenItMoves) {
    const Talkers& talkers = Speech();
    ASSERT_FALSE(talkers.far.empty()) << "espeak-ng and sox are needed";
    const int switchAt = 2 * 8000;
    Listener listener(talkers.far, Microphone{talkers.far, nullptr, 40 * 8, 100 * 8, switchAt});
    EXPECT_NEAR(listener.Until(switchAt), 40 * 8, kStep);
    // Within 2.5 s of far-end talk the new lag is taken.
    EXPECT_NEAR(listener.Until(switchAt + 20000), 100 * 8, kStep);
}

TEST(EchoDelayEstimator, FindsNothingInAMicrophoneWithoutEcho) {
    const Talkers& talkers = Speech();
    ASSERT_FALSE(talkers.far.empty() || talkers.near.empty()) << "espeak-ng and sox are needed";
    speech::Samples silentFar(talkers.far.size(), 0);
    // The near end talks; what the far end says never reaches the microphone.
    Listener listener(talkers.far, Microphone{silentFar, &talkers.near, 0, 0, 0});
    EXPECT_EQ(listener.Until(talkers.far.size()), kNotFound);
    EXPECT_EQ(listener.estimator.LagSamples(), 0);
}

TEST(EchoDelayEstimator, KeepsItsLagAcrossARestartAndASilentFarEnd) {
    const Talkers& talkers = Speech();
    ASSERT_FALSE(talkers.far.empty()) << "espeak-ng and sox are needed";
    Listener listener(talkers.far, Microphone{talkers.far, nullptr, 80 * 8, 80 * 8, 0});
    ASSERT_NEAR(listener.Until(talkers.far.size()), 80 * 8, kStep);
    // The capture starts again after a gap, and the far end says nothing.
    const speech::Samples silence(talkers.far.size(), 0);
    Listener quiet(silence, Microphone{silence, nullptr, 0, 0, 0});
    quiet.estimator = listener.estimator;
    quiet.estimator.Restart();
    EXPECT_NEAR(quiet.Until(silence.size()), 80 * 8, kStep);
}

}  // namespace

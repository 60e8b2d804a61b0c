// The echo's lag followed to a fraction of a sample while the two sound
// clocks drift apart, read from the microphone and the far end alone.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/BandLimitedRead.h"
#include "audio/EchoDriftTracker.h"
#include "tests/audio/EchoTalkers.h"

namespace {

constexpr int kFrame = EchoDriftTracker::kFrameSamples;
constexpr int kReach = EchoDriftTracker::kReach;

// Half a minute of far-end talk.
speech::Samples FarSpeech() {
    const speech::Samples& once = echo_talkers::Speech().far;
    speech::Samples looped;
    for (int i = 0; i < 4 && !once.empty(); ++i) looped.insert(looped.end(), once.begin(), once.end());
    return looped;
}

struct DriftCase {
    const char* name;
    double startLag;  // samples
    double ppm;       // how fast the lag grows
};

void PrintTo(const DriftCase& c, std::ostream* out) { *out << c.name; }

class EchoDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(EchoDrift, LagIsFollowedToAFractionOfASample) {
    const speech::Samples far = FarSpeech();
    ASSERT_FALSE(far.empty()) << "espeak-ng and sox are needed";
    const DriftCase drift = GetParam();
    auto lagAt = [&](std::int64_t position) { return drift.startLag + drift.ppm * 1e-6 * position; };
    auto farAt = [&](std::int64_t p) -> double {
        return p >= 0 && p < static_cast<std::int64_t>(far.size()) ? far[p] : 0;
    };
    EchoDriftTracker tracker;
    double worstAfterTenSeconds = 0;
    std::int16_t microphone[kFrame], around[kFrame + 2 * kReach];
    for (std::int64_t position = 0; position + kFrame <= static_cast<std::int64_t>(far.size()); position += kFrame) {
        // The microphone hears the far end at half its amplitude, lagAt behind.
        for (int i = 0; i < kFrame; ++i) {
            microphone[i] = static_cast<std::int16_t>(
                std::lround(0.5 * band_limited::Read(position + i - lagAt(position + i), farAt)));
        }
        const int center = tracker.Around(position, static_cast<int>(std::lround(drift.startLag)));
        for (int k = 0; k < kFrame + 2 * kReach; ++k) {
            around[k] = static_cast<std::int16_t>(farAt(position - center - kReach + k));
        }
        tracker.Add(position, center, microphone, around);
        // The lag in use glides to the line over seconds (the canceller
        // takes a smooth move better than an exact one), so it is exact
        // only once the glides have settled.
        if (position >= 10 * 8000) {
            ASSERT_TRUE(tracker.Tracking());
            worstAfterTenSeconds = std::max(worstAfterTenSeconds, std::abs(tracker.LagAt(position) - lagAt(position)));
        }
    }
    std::printf("%s: off by %.2f samples at most after 10 s\n", drift.name, worstAfterTenSeconds);
    EXPECT_LT(worstAfterTenSeconds, 0.3);
    tracker.Clear();
    EXPECT_FALSE(tracker.Tracking());
}

INSTANTIATE_TEST_SUITE_P(Clocks, EchoDrift,
                         ::testing::Values(DriftCase{"Steady", 12.4, 0}, DriftCase{"Apart200ppm", 3.0, 200},
                                           DriftCase{"Together200ppm", -3.0, -200},
                                           DriftCase{"Apart100ppm", 40.7, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

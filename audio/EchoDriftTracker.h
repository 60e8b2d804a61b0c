#pragma once
// Follows the echo's lag to a fraction of a sample as the two sound clocks
// drift apart: a loudspeaker's and a microphone's clock that differ by
// 200 ppm move the echo 1.6 samples a second, faster than an adaptive filter
// can follow, so the reference must be resampled to move with it.
//
// Every half second, the microphone's signal and the far end around the
// lag are cross-correlated sample by sample (both with their low
// frequencies taken down, so the peak is as sharp as the direct sound); a
// clear peak gives the lag to a tenth of a sample. A straight line through
// the last 20 s of lags, the clearer weighing more, gives the lag at any
// moment and a little beyond; when the line changes, the lag in use glides
// over to it.
//
// Not thread-safe: the owner (EchoPath) holds its lock around every call.

#include <cstdint>
#include <deque>
#include <vector>

class EchoDriftTracker {
  public:
    static constexpr int kFrameSamples = 80;  // 10 ms
    static constexpr int kReach = 64;         // samples each side of the lag searched (8 ms)

    // Where to look for the echo of the frame at position: around the line
    // once there is one (so the search follows the drift), else around the
    // lag found otherwise. Kept for a whole second of frames.
    int Around(std::int64_t position, int otherwise) const;
    // One captured frame at position, and the far end that lags it by
    // around Around(position, ...) samples: far[k] is the far end at
    // position - around - kReach + k, for 0 <= k < kFrameSamples + 2 * kReach.
    void Add(std::int64_t position, int around, const std::int16_t* microphone, const std::int16_t* far);
    // Forgets every lag seen (the echo moved for another reason than drift).
    void Clear();

    bool Tracking() const { return !lags_.empty(); }
    // The echo's lag at position, in samples; valid while Tracking.
    double LagAt(std::int64_t position) const;

  private:
    struct Seen {
        double position, lag, weight;
    };
    void Conclude();

    std::vector<double> sums_ = std::vector<double>(2 * kReach + 1, 0.0);  // by lag - around + kReach
    double microphoneEnergy_ = 0, farEnergy_ = 0;
    int frames_ = 0;  // in sums_
    std::int64_t firstPosition_ = 0;
    int around_ = 0;  // of the frames in sums_
    std::deque<Seen> lags_;
    struct Line {
        double intercept = 0, slope = 0, origin = 0;
    };
    double slope_ = 0, intercept_ = 0, origin_ = 0;  // the line through lags_: intercept_ + slope_ * (p - origin_)
    Line previous_;                                  // the lag in use when the line last changed, and its slope
    std::int64_t glideFrom_ = 0;                     // where the line last changed
    bool hadLine_ = false;                           // previous_ holds something to glide from
};

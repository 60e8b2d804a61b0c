#pragma once
// A signal read between its samples, as a resampler reads it: a
// Hann-windowed sinc over 16 samples each side. At a whole position the
// sample itself.

#include <array>
#include <cmath>
#include <cstdint>

namespace band_limited {

constexpr int kTaps = 16;  // each side

// The weights of the samples at whole - kTaps + 1 .. whole + kTaps for a
// position `fraction` (0 <= fraction < 1) past whole.
inline std::array<double, 2 * kTaps> Weights(double fraction) {
    constexpr double kPi = 3.14159265358979323846;
    std::array<double, 2 * kTaps> weights{};
    for (int k = 1 - kTaps; k <= kTaps; ++k) {
        const double x = k - fraction;
        const double window = 0.5 + 0.5 * std::cos(kPi * x / kTaps);
        weights[k + kTaps - 1] = x == 0 ? 1.0 : window * std::sin(kPi * x) / (kPi * x);
    }
    return weights;
}

// sampleAt(k) gives the signal's sample k (0 where there is none).
template <typename SampleAt>
double Read(double position, SampleAt sampleAt) {
    const double whole = std::floor(position);
    const auto at = static_cast<std::int64_t>(whole);
    if (position - whole < 1e-9) return sampleAt(at);
    const auto weights = Weights(position - whole);
    double sum = 0;
    for (int k = 1 - kTaps; k <= kTaps; ++k) sum += sampleAt(at + k) * weights[k + kTaps - 1];
    return sum;
}

}  // namespace band_limited

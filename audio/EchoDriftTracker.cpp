#include "audio/EchoDriftTracker.h"

#include <algorithm>
#include <cmath>

#include "audio/PcmFormat.h"

namespace {

constexpr int kFramesPerLag = 50;  // 0.5 s
constexpr double kKeptSamples = 20.0 * pcm::kSampleRate;
constexpr double kMinCorrelation = 0.3;  // of the whitened signals at the peak: an echo, not double talk
constexpr double kMinSpanSamples = 1.0 * pcm::kSampleRate;  // lags this far apart before a slope counts
constexpr double kEmphasis = 0.95;
constexpr double kGlideSamples = 4.0 * pcm::kSampleRate;  // longer than a line lasts: in effect a smoothing

double Whitened(const std::int16_t* s, int i) { return s[i] - kEmphasis * s[i - 1]; }

}  // namespace

int EchoDriftTracker::Around(std::int64_t position, int otherwise) const {
    if (frames_ > 0) return around_;
    return Tracking() ? static_cast<int>(std::lround(LagAt(position))) : otherwise;
}

void EchoDriftTracker::Add(std::int64_t position, int around, const std::int16_t* microphone,
                           const std::int16_t* far) {
    if (frames_ > 0 && around != around_) frames_ = 0;  // the search moved: the second so far is not mixed in
    if (frames_ == 0) {
        std::fill(sums_.begin(), sums_.end(), 0.0);
        microphoneEnergy_ = farEnergy_ = 0;
        firstPosition_ = position;
        around_ = around;
    }
    double whitened[kFrameSamples + 2 * kReach];
    for (int k = 1; k < kFrameSamples + 2 * kReach; ++k) whitened[k] = Whitened(far, k);
    for (int i = 1; i < kFrameSamples; ++i) {
        const double m = Whitened(microphone, i);
        microphoneEnergy_ += m * m;
        farEnergy_ += whitened[kReach + i] * whitened[kReach + i];
        // The microphone's sample i against the far end `shift` samples
        // further back than `around`.
        for (int shift = -kReach; shift <= kReach; ++shift) sums_[shift + kReach] += m * whitened[kReach + i - shift];
    }
    if (++frames_ == kFramesPerLag) {
        Conclude();
        frames_ = 0;
    }
}

void EchoDriftTracker::Conclude() {
    const auto peak = std::max_element(sums_.begin() + 1, sums_.end() - 1);
    if (microphoneEnergy_ <= 0 || farEnergy_ <= 0) return;
    const double correlation = *peak / std::sqrt(microphoneEnergy_ * farEnergy_);
    if (correlation < kMinCorrelation) return;
    // Between samples: the top of the parabola through the peak and its neighbours.
    const double left = *(peak - 1), right = *(peak + 1), top = *peak;
    const double curvature = left - 2 * top + right;
    const double fraction = curvature < 0 ? 0.5 * (left - right) / curvature : 0;
    const double lag = around_ + (peak - sums_.begin()) - kReach + fraction;
    const double middle = firstPosition_ + kFramesPerLag * kFrameSamples / 2.0;
    // Clearer peaks weigh more in the line.
    lags_.push_back({middle, lag, correlation * correlation});
    while (lags_.front().position < middle - kKeptSamples) lags_.pop_front();
    // Least squares over what is kept; a flat line until the lags span
    // enough. The lag in use glides from the old line to the new one over
    // the next 4 s: a jump of a fraction of a sample in the reference costs
    // the canceller more than the error it mends.
    const std::int64_t now = firstPosition_ + kFramesPerLag * kFrameSamples;
    previous_ = Line{LagAt(now), slope_, static_cast<double>(now)};
    glideFrom_ = now;
    hadLine_ = lags_.size() > 1;
    origin_ = middle;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Seen& seen : lags_) {
        const double x = seen.position - origin_, w = seen.weight;
        n += w;
        sx += w * x;
        sy += w * seen.lag;
        sxx += w * x * x;
        sxy += w * x * seen.lag;
    }
    const double spread = sxx - sx * sx / n;
    const bool spans = middle - lags_.front().position >= kMinSpanSamples && spread > 0;
    slope_ = spans ? (sxy - sx * sy / n) / spread : 0;
    intercept_ = spans ? (sy - slope_ * sx) / n : lag;
}

void EchoDriftTracker::Clear() {
    lags_.clear();
    hadLine_ = false;
    frames_ = 0;
    slope_ = intercept_ = 0;
}

double EchoDriftTracker::LagAt(std::int64_t position) const {
    const double line = intercept_ + slope_ * (position - origin_);
    if (!hadLine_ || position >= glideFrom_ + kGlideSamples) return line;
    const double before = previous_.intercept + previous_.slope * (position - previous_.origin);
    const double weight = std::max(0.0, static_cast<double>(position - glideFrom_) / kGlideSamples);
    return before + weight * (line - before);
}

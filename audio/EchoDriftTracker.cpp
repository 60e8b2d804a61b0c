#include "audio/EchoDriftTracker.h"

#include <algorithm>
#include <cmath>

#include "audio/PcmFormat.h"

namespace {

constexpr int kFramesPerLag = 100;  // 1 s
constexpr double kKeptSamples = 20.0 * pcm::kSampleRate;
constexpr double kMinCorrelation = 0.3;  // of the whitened signals at the peak: an echo, not double talk
constexpr double kMinSpanSamples = 1.0 * pcm::kSampleRate;  // lags this far apart before a slope counts
constexpr double kEmphasis = 0.95;
constexpr std::size_t kOutlierAfter = 3;
constexpr double kOutlierSamples = 1.0;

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
    if (microphoneEnergy_ <= 0 || farEnergy_ <= 0 || *peak / std::sqrt(microphoneEnergy_ * farEnergy_) < kMinCorrelation) {
        return;
    }
    // Between samples: the top of the parabola through the peak and its neighbours.
    const double left = *(peak - 1), right = *(peak + 1), top = *peak;
    const double curvature = left - 2 * top + right;
    const double fraction = curvature < 0 ? 0.5 * (left - right) / curvature : 0;
    const double lag = around_ + (peak - sums_.begin()) - kReach + fraction;
    const double middle = firstPosition_ + kFramesPerLag * kFrameSamples / 2.0;
    // Once the line stands on a few seconds, a lag far off it is a second
    // the far end's own rhythm or the near end's voice misled.
    if (lags_.size() >= kOutlierAfter && std::abs(lag - LagAt(static_cast<std::int64_t>(middle))) > kOutlierSamples) {
        return;
    }
    lags_.push_back({middle, lag});
    while (lags_.front().position < middle - kKeptSamples) lags_.pop_front();
    // Least squares over what is kept; a flat line until the lags span enough.
    origin_ = middle;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Seen& seen : lags_) {
        const double x = seen.position - origin_;
        n += 1;
        sx += x;
        sy += seen.lag;
        sxx += x * x;
        sxy += x * seen.lag;
    }
    const double spread = sxx - sx * sx / n;
    const bool spans = middle - lags_.front().position >= kMinSpanSamples && spread > 0;
    slope_ = spans ? (sxy - sx * sy / n) / spread : 0;
    intercept_ = spans ? (sy - slope_ * sx) / n : lag;
}

void EchoDriftTracker::Clear() {
    lags_.clear();
    frames_ = 0;
    slope_ = intercept_ = 0;
}

double EchoDriftTracker::LagAt(std::int64_t position) const { return intercept_ + slope_ * (position - origin_); }

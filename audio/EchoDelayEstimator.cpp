#include "audio/EchoDelayEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/PcmFormat.h"

namespace {

constexpr int kStepsPerFrame = EchoDelayEstimator::kFrameSamples / EchoDelayEstimator::kEnvelopeSamples;
constexpr int kWindowSteps = 800;         // 2 s of both signals
constexpr int kMinSteps = 120;            // 0.3 s at least before an estimate
constexpr int kEstimateEvery = 40;        // steps: ten estimates a second
constexpr int kFarLeadSteps = 1000;       // how far the far end may run ahead: 2.5 s
constexpr int kCoarseSteps = 4;           // 10 ms
constexpr int kPeakHalfWidth = 20;        // steps (50 ms): a lag's own peak, as broad as speech's envelope
constexpr int kSameLag = 2;               // steps (5 ms): still the lag taken, give or take the clocks' drift
constexpr double kMinCorrelation = 0.8;   // what an echo's envelope reaches; an unrelated talker stays below
constexpr double kMinMargin = 0.1;        // above any lag outside the peak
constexpr int kRunsToMove = 2;            // estimates running that must find a new lag

int Steps(int ms) { return ms * pcm::kSamplesPerMs / EchoDelayEstimator::kEnvelopeSamples; }

}  // namespace

EchoDelayEstimator::EchoDelayEstimator(int minLagMs, int maxLagMs)
    : minLag_(Steps(minLagMs)),
      maxLag_(Steps(maxLagMs)),
      far_(kWindowSteps + kFarLeadSteps + maxLag_ - minLag_),
      near_(kWindowSteps) {}

void EchoDelayEstimator::Append(const std::int16_t* frame, Signal* signal) {
    for (int step = 0; step < kStepsPerFrame; ++step) {
        double energy = 0;
        for (int i = 0; i < kEnvelopeSamples; ++i) {
            const double sample = frame[step * kEnvelopeSamples + i];
            energy += sample * sample;
        }
        // Over the last 10 ms: a voice's pitch pulses (every 5 to 10 ms)
        // would otherwise ripple the envelope and give lags a pitch period
        // off nearly the same correlation.
        std::copy(signal->recent + 1, std::end(signal->recent), signal->recent);
        signal->recent[kSmoothSteps - 1] = energy;
        double sum = 0;
        for (double e : signal->recent) sum += e;
        // What the level rose by over the last 10 ms: a room's reflections
        // smear the echo's level behind the direct sound, and its peak of
        // correlation with them, but leave the onsets where the direct
        // sound puts them.
        const float level = static_cast<float>(std::sqrt(sum / (kSmoothSteps * kEnvelopeSamples)));
        signal->envelope[signal->count % signal->envelope.size()] = std::max(0.0f, level - signal->levels[0]);
        std::copy(signal->levels + 1, std::end(signal->levels), signal->levels);
        signal->levels[kSmoothSteps - 1] = level;
        ++signal->count;
    }
}

void EchoDelayEstimator::AddFar(const std::int16_t* frame) { Append(frame, &far_); }

void EchoDelayEstimator::AddNear(const std::int16_t* frame) {
    Append(frame, &near_);
    if (near_.count >= kMinSteps && near_.count % kEstimateEvery == 0) Consider(BestMatch());
}

void EchoDelayEstimator::Restart() {
    far_ = Signal(far_.envelope.size());
    near_ = Signal(near_.envelope.size());
    candidateRuns_ = 0;
}

double EchoDelayEstimator::CorrelationAt(int lag) const {
    const std::int64_t farSize = static_cast<std::int64_t>(far_.envelope.size());
    const std::int64_t nearSize = static_cast<std::int64_t>(near_.envelope.size());
    // Pearson's correlation over the steps both signals still hold.
    const std::int64_t from = std::max({std::int64_t{0}, near_.count - kWindowSteps, static_cast<std::int64_t>(lag),
                                        far_.count - farSize + lag});
    const std::int64_t to = std::min(near_.count, far_.count + lag);
    const double n = static_cast<double>(to - from);
    if (n < kMinSteps) return -1;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::int64_t k = from; k < to; ++k) {
        const double x = far_.envelope[(k - lag) % farSize], y = near_.envelope[k % nearSize];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    const double varX = sxx - sx * sx / n, varY = syy - sy * sy / n;
    if (varX <= 0 || varY <= 0) return -1;  // one side silent throughout
    return (sxy - sx * sy / n) / std::sqrt(varX * varY);
}

EchoDelayEstimator::Match EchoDelayEstimator::BestMatch() const {
    // Every 10 ms of lag first (the envelope's peak is broader than that),
    // then every step around the best.
    Match best;
    std::vector<std::pair<int, double>> coarse;
    for (int lag = minLag_; lag <= maxLag_; lag += kCoarseSteps) {
        coarse.emplace_back(lag, CorrelationAt(lag));
        if (coarse.back().second > best.correlation) {
            best.correlation = coarse.back().second;
            best.lag = lag;
        }
    }
    for (const auto& [lag, correlation] : coarse) {
        if (std::abs(lag - best.lag) > kPeakHalfWidth) best.runnerUp = std::max(best.runnerUp, correlation);
    }
    const int around = best.lag;
    for (int lag = std::max(minLag_, around - kCoarseSteps + 1); lag <= std::min(maxLag_, around + kCoarseSteps - 1);
         ++lag) {
        double correlation = CorrelationAt(lag);
        if (correlation > best.correlation) {
            best.correlation = correlation;
            best.lag = lag;
        }
    }
    return best;
}

void EchoDelayEstimator::Consider(const Match& match) {
    const bool clear = match.correlation >= kMinCorrelation && match.correlation - match.runnerUp >= kMinMargin;
    if (!clear || (found_ && std::abs(match.lag - lag_) <= kSameLag)) {
        candidateRuns_ = 0;  // a new lag must be found in estimates running
        return;
    }
    if (candidateRuns_ > 0 && std::abs(match.lag - candidate_) <= kSameLag) {
        ++candidateRuns_;
    } else {
        candidate_ = match.lag;
        candidateRuns_ = 1;
    }
    if (candidateRuns_ >= kRunsToMove) {
        lag_ = match.lag;
        found_ = true;
        candidateRuns_ = 0;
    }
}

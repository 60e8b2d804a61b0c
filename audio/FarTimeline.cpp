#include "audio/FarTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/BandLimitedRead.h"

namespace {
constexpr std::int64_t kRingSamples = 1 << 14;  // 2 s: more than any playback delay
}

FarTimeline::FarTimeline() : ring_(kRingSamples, 0) {}

void FarTimeline::Clear() { begin_ = end_ = 0; }

void FarTimeline::Place(std::int64_t at, const std::int16_t* samples, int count) {
    if (count <= 0) return;
    if (begin_ == end_) {
        begin_ = end_ = at;
    } else if (std::llabs(at - end_) <= kJoinSamples) {
        at = end_;  // follows on
    } else if (at > end_) {
        // Nothing played in between: silence, as far back as the ring holds.
        for (std::int64_t p = std::max(end_, at - kRingSamples); p < at; ++p) ring_[p % kRingSamples] = 0;
    }
    // A block placed earlier than the end (the driver dropped what it held) overwrites.
    for (int i = 0; i < count; ++i) ring_[(at + i) % kRingSamples] = samples[i];
    end_ = at + count;
    begin_ = std::max(std::min(begin_, at), end_ - kRingSamples);
}

void FarTimeline::Read(std::int64_t from, std::int16_t* samples, int count) const {
    for (int i = 0; i < count; ++i) {
        std::int64_t p = from + i;
        samples[i] = (p >= begin_ && p < end_) ? ring_[p % kRingSamples] : 0;
    }
}

void FarTimeline::Read(double from, std::int16_t* samples, int count) const {
    const double whole = std::floor(from);
    const auto at = static_cast<std::int64_t>(whole);
    if (from - whole < 1e-9) return Read(at, samples, count);
    const auto weights = band_limited::Weights(from - whole);
    for (int i = 0; i < count; ++i) {
        double sum = 0;
        for (int k = 1 - band_limited::kTaps; k <= band_limited::kTaps; ++k) {
            const std::int64_t p = at + i + k;
            if (p >= begin_ && p < end_) sum += ring_[p % kRingSamples] * weights[k + band_limited::kTaps - 1];
        }
        samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
}

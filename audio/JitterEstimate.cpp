#include "audio/JitterEstimate.h"

#include <algorithm>

namespace {
// Lateness is told in int milliseconds; stamps a peer makes up can be any
// distance apart, so it is held to a minute.
constexpr std::int64_t kLongestMs = 60000;
// A voice stream brings 84 datagrams in 10 s; a peer that floods its own
// voice port is remembered no further back than this, so each arrival
// costs little whatever it sends.
constexpr std::size_t kMostArrivals = 1000;

int Clamped(std::int64_t ms) { return static_cast<int>(std::clamp<std::int64_t>(ms, 0, kLongestMs)); }
}  // namespace

void JitterEstimate::Reset() {
    started_ = false;
    arrivals_.clear();
}

int JitterEstimate::Add(std::int64_t nowMs, std::uint32_t stamp) {
    // Stamps wrap: each is taken as the nearest value to the one before.
    unwrappedStamp_ = started_ ? unwrappedStamp_ + static_cast<std::int32_t>(stamp - lastStamp_) : stamp;
    started_ = true;
    lastStamp_ = stamp;
    arrivals_.push_back({nowMs, nowMs - unwrappedStamp_});
    while (arrivals_.front().atMs < nowMs - kBaseWindowMs || arrivals_.size() > kMostArrivals) arrivals_.pop_front();
    std::int64_t quickest = arrivals_.back().transitMs;
    for (const Arrival& a : arrivals_) quickest = std::min(quickest, a.transitMs);
    return Clamped(arrivals_.back().transitMs - quickest);
}

int JitterEstimate::JitterMs(std::int64_t nowMs) const {
    std::int64_t quickest = 0, worst = 0;
    bool any = false;
    for (const Arrival& a : arrivals_) {
        if (!any || a.transitMs < quickest) quickest = a.transitMs;
        any = true;
    }
    for (const Arrival& a : arrivals_) {
        if (a.atMs >= nowMs - kPeakWindowMs) worst = std::max(worst, a.transitMs - quickest);
    }
    return Clamped(worst);
}

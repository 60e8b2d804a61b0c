#include "audio/JitterEstimate.h"

#include <algorithm>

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
    while (arrivals_.front().atMs < nowMs - kBaseWindowMs) arrivals_.pop_front();
    std::int64_t quickest = arrivals_.back().transitMs;
    for (const Arrival& a : arrivals_) quickest = std::min(quickest, a.transitMs);
    return static_cast<int>(arrivals_.back().transitMs - quickest);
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
    return static_cast<int>(worst);
}

#include "audio/paced/RealTimeSource.h"

#include <algorithm>

bool RealTimeSource::Start() {
    clock_.Restart();
    delivered_ = 0;
    return true;
}

int RealTimeSource::Read(std::int16_t* samples, int count, int timeoutMs) {
    if (count <= 0) return 0;
    // Wait for the whole request, but hand out whatever is due when the time is up.
    clock_.SleepUntil(delivered_ + count, timeoutMs);
    int due = static_cast<int>(std::min<std::int64_t>(count, clock_.SamplesElapsed() - delivered_));
    if (due <= 0) return 0;
    Produce(samples, due);
    delivered_ += due;
    return due;
}

int RealTimeSource::DelaySamples() {
    return static_cast<int>(std::max<std::int64_t>(0, clock_.SamplesElapsed() - delivered_));
}

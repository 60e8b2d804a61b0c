#include "audio/paced/RealTimeSink.h"

#include <algorithm>

RealTimeSink::RealTimeSink() { clock_.Restart(); }

int RealTimeSink::Room() const { return static_cast<int>(kBufferSamples - (written_ - clock_.SamplesElapsed())); }

int RealTimeSink::Write(const std::int16_t* samples, int count, int timeoutMs) {
    if (count <= 0) return 0;
    std::int64_t now = clock_.SamplesElapsed();
    if (written_ < now) {
        // The device ran dry: it played silence until now.
        if (!Emit(nullptr, static_cast<int>(now - written_))) return -1;
        written_ = now;
    }
    // Wait for room for a good part of the request, as a real device wakes
    // its writer once per period, not once per sample.
    int wanted = std::min(count, kPeriodSamples);
    if (Room() < wanted) clock_.SleepUntil(written_ - kBufferSamples + wanted, timeoutMs);
    int take = std::min(count, Room());
    if (take <= 0) return 0;
    if (!Emit(samples, take)) return -1;
    written_ += take;
    return take;
}

int RealTimeSink::DelaySamples() {
    return static_cast<int>(std::max<std::int64_t>(0, written_ - clock_.SamplesElapsed()));
}

void RealTimeSink::Drop() {
    // What was handed over is already in the output; the device simply
    // stops short of playing the buffered part, which is a time shift only.
    written_ = std::min(written_, clock_.SamplesElapsed());
}

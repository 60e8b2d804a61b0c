#include "audio/GainSink.h"

#include "audio/PlaybackGain.h"

int GainSink::Write(const std::int16_t* samples, int count, int timeoutMs) {
    if (count <= 0) return sink_->Write(samples, count, timeoutMs);
    // A copy: the caller writes the rest of its block again when the
    // driver takes only part of it.
    scaled_.assign(samples, samples + count);
    gain_.Apply(scaled_.data(), count);
    return sink_->Write(scaled_.data(), count, timeoutMs);
}

#include "tests/fakes/Room.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "audio/BandLimitedRead.h"
#include "audio/PcmFormat.h"

namespace {

constexpr std::int64_t kHistorySamples = 1 << 15;  // 4 s: longer than any delay and tail

// The direct sound and a tail of reflections falling by 52 dB over the
// tail's length (8.7 dB every 5 ms in a 30 ms tail), their energy all
// together about that of the direct sound however long the room rings
// (same taps every time, so runs compare).
std::vector<float> Response(double attenuationDb, int tailMs) {
    std::mt19937 random(13);
    std::normal_distribution<float> reflection(0, 1);
    const float gain = static_cast<float>(std::pow(10.0, attenuationDb / 20));
    const float decaySamples = tailMs * pcm::kSamplesPerMs / 6.0f;
    const float reflectionGain = 0.2f * std::sqrt(5.0f * pcm::kSamplesPerMs / decaySamples);
    std::vector<float> response(std::max(1, tailMs * pcm::kSamplesPerMs));
    response[0] = gain;
    for (std::size_t k = 1; k < response.size(); ++k) {
        response[k] = gain * reflectionGain * reflection(random) * std::exp(-(k / decaySamples));
    }
    return response;
}

double Rate(double ppm) { return 1 + ppm * 1e-6; }

std::int16_t Clip(float value) { return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f)); }

}  // namespace

Room::Room(Acoustics acoustics, std::vector<std::int16_t> nearSpeech)
    : delaySamples_(acoustics.delayMs * pcm::kSamplesPerMs),
      reportErrorSamples_(acoustics.reportErrorMs * pcm::kSamplesPerMs),
      speakerRate_(Rate(acoustics.speakerPpm)),
      microphoneRate_(Rate(acoustics.microphonePpm)),
      response_(Response(acoustics.attenuationDb, acoustics.tailMs)),
      nearSpeech_(std::move(nearSpeech)),
      rendered_(kHistorySamples, 0.0f),
      reverberated_(kHistorySamples, 0.0f) {}

int Room::ReportedDelaySamples() const { return std::max(0, delaySamples_ + reportErrorSamples_); }

std::int64_t Room::SpeakerTime(std::int64_t position) const { return std::llround(position / speakerRate_); }

std::int64_t Room::MicrophoneTime(std::int64_t position) const { return std::llround(position / microphoneRate_); }

void Room::Render(std::int64_t position, const std::int16_t* samples, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    if (position + count <= renderedEnd_) return;  // already played
    for (std::int64_t p = std::max(renderedEnd_, position - kHistorySamples); p < position + count; ++p) {
        // Nothing was played between the last block and this one.
        float sample = (p < position || !samples) ? 0.0f : samples[p - position];
        rendered_[p % kHistorySamples] = sample;
        renderedEnd_ = p + 1;
        reverberated_[p % kHistorySamples] = Reverberate(p);
    }
}

float Room::Reverberate(std::int64_t position) const {
    float sum = 0;
    const std::int64_t oldest = std::max<std::int64_t>(0, renderedEnd_ - kHistorySamples);
    // Positions not rendered yet hear only the tail of what was.
    for (std::int64_t k = std::max<std::int64_t>(0, position - renderedEnd_ + 1);
         k < static_cast<std::int64_t>(response_.size()) && position - k >= oldest; ++k) {
        sum += response_[k] * rendered_[(position - k) % kHistorySamples];
    }
    return sum;
}

float Room::ReverberatedAt(std::int64_t position) const {
    if (position < 0 || position < renderedEnd_ - kHistorySamples) return 0;
    if (position < renderedEnd_) return reverberated_[position % kHistorySamples];
    return Reverberate(position);
}

float Room::EchoAt(std::int64_t position) const {
    // The microphone's sample on the true time line, the echo's delay back,
    // and from there the loudspeaker's sample that was playing then.
    const double source = (position / microphoneRate_ - delaySamples_) * speakerRate_;
    // Between two samples as a resampler would take it.
    return static_cast<float>(band_limited::Read(source, [this](std::int64_t p) { return ReverberatedAt(p); }));
}

void Room::Echo(std::int64_t position, std::int16_t* samples, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < count; ++i) samples[i] = Clip(EchoAt(position + i));
}

void Room::Capture(std::int64_t position, std::int16_t* samples, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < count; ++i) {
        float value = EchoAt(position + i);
        std::int64_t spoken = position + i - nearStart_;
        if (nearStart_ >= 0 && spoken >= 0 && spoken < static_cast<std::int64_t>(nearSpeech_.size())) {
            value += nearSpeech_[spoken];
        }
        samples[i] = Clip(value);
    }
}

void Room::StartNearSpeech(std::int64_t position) {
    std::lock_guard<std::mutex> guard(lock_);
    nearStart_ = position;
}

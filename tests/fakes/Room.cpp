#include "tests/fakes/Room.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "audio/PcmFormat.h"

namespace {

constexpr int kTailSamples = 30 * pcm::kSamplesPerMs;
constexpr std::int64_t kHistorySamples = 1 << 15;  // 4 s: longer than any delay and tail

// The direct sound and a tail of reflections decaying by 8.7 dB every 5 ms
// (same taps every time, so runs compare).
std::vector<float> Response(double attenuationDb) {
    std::mt19937 random(13);
    std::normal_distribution<float> reflection(0, 1);
    const float gain = static_cast<float>(std::pow(10.0, attenuationDb / 20));
    std::vector<float> response(kTailSamples);
    response[0] = gain;
    for (int k = 1; k < kTailSamples; ++k) {
        response[k] = gain * 0.2f * reflection(random) * std::exp(-k / (5.0f * pcm::kSamplesPerMs));
    }
    return response;
}

std::int16_t Clip(float value) { return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f)); }

}  // namespace

Room::Room(Acoustics acoustics, std::vector<std::int16_t> nearSpeech)
    : delaySamples_(acoustics.delayMs * pcm::kSamplesPerMs),
      response_(Response(acoustics.attenuationDb)),
      nearSpeech_(std::move(nearSpeech)),
      rendered_(kHistorySamples, 0.0f) {}

void Room::Render(std::int64_t position, const std::int16_t* samples, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    if (position + count <= renderedEnd_) return;  // already played
    for (std::int64_t p = std::max(renderedEnd_, position - kHistorySamples); p < position; ++p) {
        rendered_[p % kHistorySamples] = 0;  // nothing was played in between
    }
    for (int i = 0; i < count; ++i) {
        if (position + i < renderedEnd_) continue;
        rendered_[(position + i) % kHistorySamples] = samples ? samples[i] : 0;
    }
    renderedEnd_ = position + count;
}

float Room::RenderedAt(std::int64_t position) const {
    if (position < 0 || position >= renderedEnd_ || position < renderedEnd_ - kHistorySamples) return 0;
    return rendered_[position % kHistorySamples];
}

float Room::EchoAt(std::int64_t position) const {
    float sum = 0;
    for (int k = 0; k < kTailSamples; ++k) sum += response_[k] * RenderedAt(position - delaySamples_ - k);
    return sum;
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

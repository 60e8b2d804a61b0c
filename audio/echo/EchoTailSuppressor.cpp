#include "audio/echo/EchoTailSuppressor.h"

#include <algorithm>
#include <cmath>

namespace {

// Power decays per 10 ms frame: rooms ringing 50 dB over about 60, 120,
// 250, 500 ms and a second.
constexpr float kDecayChoices[] = {0.15f, 0.38f, 0.63f, 0.79f, 0.89f};
// Learning: the canceller took at least three quarters of the band's power
// away, so what is left is mostly echo.
constexpr float kEchoShare = 0.25f;
constexpr float kForget = 0.995f;  // per frame: the sums remember about 2 s
// The prediction is of the tail's mean power; frame by frame it swings well
// above it. Counted six times, the tail goes down by about 20 dB where the
// room rings 300 ms, and a near-end voice over it still passes as it was.
constexpr float kOverSubtraction = 6.0f;
constexpr float kFloorGain = 0.05f;  // -26 dB

}  // namespace

std::array<EchoTailSuppressor::Model, EchoTailSuppressor::kDecays> EchoTailSuppressor::MakeModels() {
    static_assert(std::size(kDecayChoices) == kDecays);
    std::array<Model, kDecays> models;
    for (int i = 0; i < kDecays; ++i) models[i].decay = kDecayChoices[i];
    return models;
}

void EchoTailSuppressor::Process(std::int16_t* cleaned, const std::int16_t* microphone,
                                 const std::int16_t* reference) {
    // The frame that leaves the canceller's reach now joins the tail.
    const Bands& leaving = covered_[coveredNext_];
    for (Model& model : models_) {
        for (int b = 0; b < BandPowers::kBands; ++b) model.tail[b] = model.decay * model.tail[b] + leaving[b];
    }
    covered_[coveredNext_] = referencePowers_.Add(reference);
    coveredNext_ = (coveredNext_ + 1) % kCoveredFrames;

    const Bands& cleanedBands = cleanedPowers_.Add(cleaned);
    Learn(cleanedBands, microphonePowers_.Add(microphone));

    const float target = TargetGain(cleanedBands);
    for (int i = 0; i < kFrameSamples; ++i) {
        const float gain = gain_ + (target - gain_) * (i + 1) / kFrameSamples;
        cleaned[i] = static_cast<std::int16_t>(std::lround(cleaned[i] * gain));
    }
    gain_ = target;
}

void EchoTailSuppressor::Learn(const Bands& cleaned, const Bands& microphone) {
    for (Model& model : models_) {
        double error = 0;
        for (int b = 0; b < BandPowers::kBands; ++b) {
            if (cleaned[b] > kEchoShare * microphone[b] || model.tail[b] <= 0) continue;
            const double missed = cleaned[b] - model.Weight(b) * model.tail[b];
            error += missed * missed;
            model.cross[b] = kForget * model.cross[b] + cleaned[b] * model.tail[b];
            model.energy[b] = kForget * model.energy[b] + model.tail[b] * model.tail[b];
        }
        model.error = kForget * model.error + error;
    }
    best_ = static_cast<int>(std::min_element(models_.begin(), models_.end(),
                                              [](const Model& a, const Model& b) { return a.error < b.error; }) -
                             models_.begin());
}

float EchoTailSuppressor::TargetGain(const Bands& cleaned) const {
    const Model& model = models_[best_];
    double total = 0, unexplained = 0;
    for (int b = 0; b < BandPowers::kBands; ++b) {
        total += cleaned[b];
        unexplained += std::max(0.0f, cleaned[b] - kOverSubtraction * model.Weight(b) * model.tail[b]);
    }
    if (total <= 0) return 1;
    return std::max(kFloorGain, static_cast<float>(std::sqrt(unexplained / total)));
}

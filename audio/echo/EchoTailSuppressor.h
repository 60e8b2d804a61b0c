#pragma once
// Takes down what is left of the echo behind a linear canceller whose
// filter is shorter than the room rings: the late tail. Its power in each
// band is predicted from the far end's power history in that band, every
// frame beyond the canceller's filter counted with a weight falling by the
// room's decay per frame; the decay and each band's weight are learned
// from the frames where the canceller takes most of the microphone's
// signal away (echo, not near-end speech). The frame is then scaled by the
// share of its power the prediction leaves unexplained, so near-end speech
// well above the predicted tail passes untouched. One gain for the whole
// frame, glided over it: nothing is held back.
//
// Frames of 10 ms at 8000 Hz. Not thread-safe (its processor's owner
// serialises every call).

#include <array>
#include <cstdint>

#include "audio/echo/BandPowers.h"

class EchoTailSuppressor {
  public:
    static constexpr int kFrameSamples = BandPowers::kFrameSamples;

    // cleaned: the canceller's output, scaled in place; microphone: the
    // captured frame it came from; reference: the far-end frame the
    // canceller took with it (aligned with the echo's start).
    void Process(std::int16_t* cleaned, const std::int16_t* microphone, const std::int16_t* reference);

    // The gain the last frame ended with (1: untouched).
    float Gain() const { return gain_; }

  private:
    using Bands = BandPowers::Bands;
    // Frames of the far end's history the canceller's filter covers (48 ms,
    // less the 5 ms the reference leads); the tail begins after. One more or
    // less costs 3 to 5 dB where the room rings 300 ms.
    static constexpr int kCoveredFrames = 4;
    static constexpr int kDecays = 5;

    // The tail as one decay rate predicts it.
    struct Model {
        float decay = 0;   // per frame, of the power
        Bands tail{};      // the far end's power history, each frame weighted by decay^age
        Bands cross{};     // leaky sums over the learning frames: cleaned power times tail
        Bands energy{};    //   and tail squared
        double error = 0;  // leaky sum of the squared misprediction over the learning frames
        float Weight(int band) const { return energy[band] > 0 ? cross[band] / energy[band] : 0; }
    };

    void Learn(const Bands& cleaned, const Bands& microphone);
    float TargetGain(const Bands& cleaned) const;

    BandPowers referencePowers_, microphonePowers_, cleanedPowers_;
    std::array<Bands, kCoveredFrames> covered_{};  // the reference's last frames, a ring
    int coveredNext_ = 0;
    std::array<Model, kDecays> models_ = MakeModels();
    int best_ = 0;  // models_'s index that predicts the tail best so far
    float gain_ = 1;

    static std::array<Model, kDecays> MakeModels();
};

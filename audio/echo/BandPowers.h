#pragma once
// The power of a signal's last 16 ms in 16 bands of 250 Hz each (8000 Hz
// samples), measured each 10 ms frame: the window over the frame and the
// end of the one before it, a 128-point transform, the bins' powers summed
// per band. For comparing a signal's spectrum with another's frame by frame.

#include <array>
#include <cstdint>

class BandPowers {
  public:
    static constexpr int kBands = 16;
    static constexpr int kFrameSamples = 80;  // 10 ms
    using Bands = std::array<float, kBands>;  // squared sample values, summed over the window

    // The next frame of the signal; the bands over it.
    const Bands& Add(const std::int16_t* frame);
    const Bands& Last() const { return bands_; }

  private:
    static constexpr int kWindow = 128;
    std::array<float, kWindow> history_{};  // the last kWindow samples, oldest first
    Bands bands_{};
};

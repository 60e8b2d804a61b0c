#pragma once
// Records silence at the pace of a real device: the stand-in for a sound
// card that cannot be opened.

#include <algorithm>

#include "audio/paced/RealTimeSource.h"

class SilenceSource : public RealTimeSource {
  protected:
    void Produce(std::int16_t* samples, int count) override { std::fill(samples, samples + count, 0); }
};

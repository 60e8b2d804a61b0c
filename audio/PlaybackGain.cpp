#include "audio/PlaybackGain.h"

#include <algorithm>

PlaybackGain& PlaybackGain::Phone() {
    static PlaybackGain gain;
    return gain;
}

void PlaybackGain::SetScale(int thousandths) { scale_.store(std::clamp(thousandths, 0, kFullScale)); }

void PlaybackGain::Apply(std::int16_t* samples, int count) const {
    const int scale = muted_.load() ? 0 : scale_.load();
    if (scale == kFullScale) return;
    for (int i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(samples[i] * scale / kFullScale);
}

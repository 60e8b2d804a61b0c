#include "audio/PlaybackGainMixer.h"

#include <algorithm>

#include "audio/PlaybackGain.h"

bool PlaybackGainMixer::VolumeRange(std::int64_t* min, std::int64_t* max) const {
    *min = 0;
    *max = PlaybackGain::kFullScale;
    return true;
}

bool PlaybackGainMixer::ReadVolume(std::int64_t* value) const {
    *value = gain_.Scale();
    return true;
}

bool PlaybackGainMixer::WriteVolume(std::int64_t value) {
    gain_.SetScale(int(std::clamp<std::int64_t>(value, 0, PlaybackGain::kFullScale)));
    Changed();
    return true;
}

bool PlaybackGainMixer::ReadSwitch(bool* on) const {
    *on = !gain_.Muted();
    return true;
}

bool PlaybackGainMixer::WriteSwitch(bool on) {
    gain_.SetMuted(!on);
    Changed();
    return true;
}

void PlaybackGainMixer::Changed() const {
    if (changed_) changed_();
}

#pragma once
// The PCM devices ALSA's configuration offers (its device hints) that a
// user chooses from, as the settings dialog lists them: "default" first,
// then the sound servers ALSA plays through ("pulse", "pipewire") and every
// device of every card ("plughw:CARD=...,DEV=..."), in ALSA's order.

#include <vector>

#include "audio/SoundDevice.h"

namespace alsa {

// Each with ALSA's first description line.
std::vector<SoundDevice> DeviceHints(bool capture);

}  // namespace alsa

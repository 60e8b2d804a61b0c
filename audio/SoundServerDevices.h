#pragma once
// The devices of the desktop's sound server (PulseAudio, or PipeWire with
// its PulseAudio service), as ALSA names through ALSA's "pulse" device
// ("pulse:SINK"), so a headset on the server can be picked by name. Asked of
// the server's own client, pactl; empty where no server runs, pactl is
// missing or ALSA has no "pulse" device. UI thread; waits for the server at
// most a second.

#include <string>
#include <vector>

#include "audio/SoundDevice.h"

namespace soundserver {

// The sinks (capture: the sources, without the monitors of sinks).
std::vector<SoundDevice> Devices(bool capture);

// The devices of `pactl list sinks|sources` output (untranslated): each
// "Name:" line and the "Description:" after it. Pure, so tests run it on
// recorded output.
std::vector<SoundDevice> FromList(const std::string& output);

}  // namespace soundserver

#pragma once
// Runs the echo path against a simulated room as fast as it computes, in
// the order a call runs it: each 40 ms block of far-end voice is shown to
// the echo path as the player hands it to the driver and played into the
// room, and the microphone's block is cleaned one block later, once it has
// been captured in full. The player reports the delay the room's driver
// would (its error included), and each device's block is handed over at
// its own clock's moment on the echo path's clock (true time). For tests
// and benchmarks.

#include <cstdint>
#include <vector>

#include "audio/echo/VoiceProcessor.h"
#include "tests/fakes/Room.h"

namespace room_run {

using Samples = std::vector<std::int16_t>;

struct Result {
    Samples sent;           // what the recorder codes and sends
    Samples microphone;     // what the room's microphone captured
    Samples echo;           // the echo part of the microphone's signal
    Samples nearSpeech;     // the near-end speech as it reached the microphone
    double cpuSeconds = 0;  // spent in the echo path
};

// far plays from position 0; near (may be empty) starts at nearStartSamples.
Result Run(const Samples& far, const Samples& near, int nearStartSamples, Room::Acoustics acoustics,
           const VoiceProcessor::Options& options, VoiceProcessor::Engine engine = VoiceProcessor::kPhoneEngine);

// Energy of s from sample `from` on.
double Energy(const Samples& s, std::size_t from);
// Normalised correlation of b over [from, to) with a, at the lag of a
// behind b (0..maxLag samples) where it is strongest: the processing may
// hold the voice back by a few milliseconds. That lag goes to *lag when given.
double Correlation(const Samples& a, const Samples& b, std::size_t from, std::size_t to, int maxLag = 240,
                   int* lag = nullptr);

}  // namespace room_run

#pragma once
// What a listener notices in played voice beyond how well it matches what
// was sent: holes of hard silence, clicks where sound starts or stops
// abruptly, and how late a piece of speech was played.

#include <cstdint>
#include <vector>

namespace speech {

using Samples = std::vector<std::int16_t>;

struct Holes {
    int count = 0;  // runs of at least 10 ms of digital silence inside the speech
    double longestMs = 0;
};
// Holes between the first and the last loud sample: a decoder never gives
// exact zeros for that long inside speech, a device that ran dry does.
Holes FindHoles(const Samples& played);

// Places where the waveform jumps by a large step straight out of, or
// into, 5 ms of near digital silence: sound cut off mid-speech, or started
// mid-speech, as a player that runs dry does. Speech that starts or ends by
// itself, and concealment that fades, rise and fall over several samples.
int CountClicks(const Samples& played);

// Samples by which the piece sent[from, to) trails in `played`, searched
// from minLag to maxLag (samples); -1 when nothing in that range matches it
// (correlation under 0.5).
long LagOf(const Samples& sent, long from, long to, const Samples& played, long minLag, long maxLag);

}  // namespace speech

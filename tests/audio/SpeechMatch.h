#pragma once
// Helpers for tests and benchmarks that send speech through the voice path:
// make a speech clip, read WAV files, code a signal through GSM 06.10 with
// another program's coder (sox), and measure how well a received signal
// matches a sent one.

#include <cstdint>
#include <string>
#include <vector>

namespace speech {

using Samples = std::vector<std::int16_t>;

// Speaks text with espeak-ng into dir/name.wav as 8000 Hz mono 16-bit
// (through sox). Returns the path, or empty when the tools failed.
std::string MakeSpeech(const std::string& dir, const std::string& name, const std::string& text);
// The samples of an 8000 Hz mono 16-bit WAV file (empty when unreadable).
Samples ReadWav(const std::string& path);
// The signal as sox codes it in GSM 06.10 (the Microsoft wave layout): the
// 65-byte blocks of a WAVE_FORMAT_GSM610 file, the last one padded with
// silence. Empty when sox failed.
std::vector<unsigned char> SoxGsmBlocks(const Samples& signal);
// The signal coded into 65-byte blocks by sox and decoded again by sox,
// whole blocks only: what a listener hears of it through a correct coder
// that is not this program's, so that a fault in ours cannot hide in the
// reference it is measured against. Empty when sox failed.
Samples GsmRoundTrip(const Samples& signal);

struct Match {
    double correlation = 0;  // normalised cross-correlation after alignment, -1..1
    long lag = 0;            // samples by which `received` trails `sent`, energy-weighted mean
};
// Aligns `sent` inside `received` (which may start later and hold gaps of
// silence where the player ran dry between deliveries): a global lag from the
// strongest correlation, then each 120 ms delivery of `sent` (960 samples from
// its start) aligned within +-maxDriftMs of it. The result is the
// correlation over all deliveries at their lags.
// window: the piece of `sent` aligned on its own (default one delivery).
Match MatchSpeech(const Samples& sent, const Samples& received, int maxDriftMs = 40, long window = 960);

// A drift for MatchSpeech on what a whole program played in real time: on a
// busy machine its player runs dry now and then and every later delivery
// plays that much later (60 ms mid-clip scores 0.76 with the default drift).
// Searching this far still scores a talker that was never sent 0.4 at most.
constexpr int kPlayerSlipMs = 300;

}  // namespace speech

#pragma once
// The one sample format every sound driver speaks: signed 16-bit samples in
// host order, 8000 samples per second, one channel.

#include <cstdint>

namespace pcm {
constexpr int kSampleRate = 8000;  // samples per second
constexpr int kChannels = 1;
constexpr int kBitsPerSample = 16;
constexpr int kSamplesPerMs = kSampleRate / 1000;
}  // namespace pcm

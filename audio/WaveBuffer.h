#pragma once
// One buffer of a wave device: the header record the device and its owner
// share, and the owner's fixed data area. The owner prepares a buffer for its
// device once, queues (recording) or writes (playback) it, and gets it back
// through the device's callback with kDone set.

#include <cstdint>

namespace wave {
// Header flags.
constexpr std::uint32_t kDone = 0x1;      // the device has finished with the buffer
constexpr std::uint32_t kPrepared = 0x2;  // prepared for its device
constexpr std::uint32_t kInQueue = 0x10;  // held by the device

// Callback messages.
constexpr unsigned kInData = 0x3C0;   // WIM_DATA: a recording buffer is filled
constexpr unsigned kOutDone = 0x3BD;  // WOM_DONE: a playback buffer has been played
}  // namespace wave

struct WaveBuffer {
    unsigned char* data = nullptr;    // the data area, owned by the buffer's owner
    std::uint32_t bufferLength = 0;   // bytes of data to record into or to play
    std::uint32_t bytesRecorded = 0;  // recording: bytes the device wrote
    std::uintptr_t user = 0;          // the owner's value
    std::uint32_t flags = 0;          // wave:: flags; changed by the device only while kInQueue is set
    void* device = nullptr;           // the device the buffer belongs to
};

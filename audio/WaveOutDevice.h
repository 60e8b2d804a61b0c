#pragma once
// Plays the peer's voice blocks (whole 65-byte GSM 06.10 blocks, at most
// 6400 bytes per Play) through a fixed ring of ten buffers. The device hands
// buffers back in the order written, and the caller never plays while ten are
// pending, so buffer `next` is always free.
//
// Open and Close run on the UI thread, Play on the audio receiving thread;
// the playback callback runs on the player's device thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/WaveBuffer.h"
#include "audio/WaveOutPort.h"
#include "platform/Event.h"

class EchoPath;

class WaveOutDevice {
  public:
    static constexpr int kBufferCount = 10;
    static constexpr std::uint32_t kBufferBytes = 6400;

    // echo: shown what is played, the reference of the echo (not owned; may be null).
    explicit WaveOutDevice(EchoPath* echo = nullptr) : echo_(echo) {}
    WaveOutDevice(const WaveOutDevice&) = delete;
    WaveOutDevice& operator=(const WaveOutDevice&) = delete;

    bool Open();
    bool Play(const void* data, std::uint32_t length);
    std::int32_t Pending() const { return pending_.load(); }
    // Set each time the device gives a buffer back: the moment to play the
    // next one. Whoever waits on it resets it before looking at Pending.
    Event& BufferReturned() { return returned_; }
    // Returns whether a device was open and has been closed.
    bool Close();

    bool IsOpen() const { return port_ != nullptr; }
    const std::string& LastError() const { return lastError_; }

  private:
    static void PlaybackCallback(WaveOutPort* port, unsigned message, void* instance, WaveBuffer* buffer);

    // Buffers handed to the device and not yet returned: incremented by Play
    // (receiving thread), decremented by the callback (device thread).
    std::atomic<std::int32_t> pending_{0};
    Event returned_;
    int next_ = 0;  // receiving thread (and Open, before it runs)
    std::array<WaveBuffer, kBufferCount> buffers_{};
    std::array<std::unique_ptr<unsigned char[]>, kBufferCount> memory_;
    EchoPath* const echo_;
    std::unique_ptr<WaveOutPort> port_;  // UI thread; used by Play between Open and Close
    std::string lastError_;
};

#pragma once
// Plays the peer's voice blocks (whole 65-byte GSM 06.10 blocks, at most
// 6400 bytes per Play) through a fixed ring of ten buffers. The device hands
// buffers back in the order written, and the caller never plays while ten are
// pending, so buffer `next` is always free.
//
// Open and Close run on the UI thread; Play on one thread at a time (the
// owner serialises its callers: the audio receiving thread, and the device
// thread through the returned hook); the playback callback runs on the
// player's device thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/WaveBuffer.h"
#include "audio/WaveOutPort.h"

class EchoPath;

class WaveOutDevice {
  public:
    static constexpr int kBufferCount = 10;
    static constexpr std::uint32_t kBufferBytes = 6400;

    // echo: shown what is played, the reference of the echo (not owned; may
    // be null). returned: run on the device thread each time it gives a
    // buffer back, the moment to play the next one; it may call Play, which
    // refuses while Close hands the buffers back.
    explicit WaveOutDevice(EchoPath* echo = nullptr, std::function<void()> returned = {})
        : echo_(echo), returned_(std::move(returned)) {}
    WaveOutDevice(const WaveOutDevice&) = delete;
    WaveOutDevice& operator=(const WaveOutDevice&) = delete;

    bool Open();
    bool Play(const void* data, std::uint32_t length);
    std::int32_t Pending() const { return pending_.load(); }
    // Returns whether a device was open and has been closed.
    bool Close();

    bool IsOpen() const { return port_ != nullptr; }
    const std::string& LastError() const { return lastError_; }

  private:
    static void PlaybackCallback(WaveOutPort* port, unsigned message, void* instance, WaveBuffer* buffer);

    // Buffers handed to the device and not yet returned: incremented by Play,
    // decremented by the callback (device thread).
    std::atomic<std::int32_t> pending_{0};
    int next_ = 0;                      // Play's (and Open's, before any Play)
    std::atomic<bool> closing_{false};  // set by Close (UI thread) while it takes the buffers back
    std::array<WaveBuffer, kBufferCount> buffers_{};
    std::array<std::unique_ptr<unsigned char[]>, kBufferCount> memory_;
    EchoPath* const echo_;
    const std::function<void()> returned_;
    std::unique_ptr<WaveOutPort> port_;  // UI thread; used by Play between Open and Close
    std::string lastError_;
};

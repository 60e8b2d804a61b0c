#pragma once
// A sound driver's capture stream (16-bit, 8 kHz, mono; see PcmFormat.h).
// One device thread reads it; every wait is bounded by the caller's time-out
// so that thread always comes back to look at its running flag.

#include <cstdint>

class PcmSource {
  public:
    virtual ~PcmSource() = default;

    // Starts capturing; nothing captured before is kept.
    virtual bool Start() = 0;
    // Waits up to timeoutMs for captured samples and copies at most count of
    // them. Returns the number copied (0: none in time), -1 when the device failed.
    virtual int Read(std::int16_t* samples, int count, int timeoutMs) = 0;
    virtual void Stop() = 0;
    // Samples captured and not read yet: how long the next sample read has
    // waited in the device. Called by the reading thread.
    virtual int DelaySamples() { return 0; }
};

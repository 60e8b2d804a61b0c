#pragma once
// A sound driver's playback stream (16-bit, 8 kHz, mono; see PcmFormat.h).
// One device thread writes it; every wait is bounded by the caller's time-out.
// The device holds only a short buffer, so samples are taken at the pace at
// which they are played.

#include <cstdint>

class PcmSink {
  public:
    virtual ~PcmSink() = default;

    // Waits up to timeoutMs for room in the device and hands it at most count
    // samples. Returns the number taken (0: no room in time), -1 when the
    // device failed.
    virtual int Write(const std::int16_t* samples, int count, int timeoutMs) = 0;
    // Forgets what the device holds and has not played yet.
    virtual void Drop() = 0;
    // Samples handed over and not played yet: how long a sample written now
    // waits before it is heard. Called by the writing thread.
    virtual int DelaySamples() { return 0; }
};

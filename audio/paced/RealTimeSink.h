#pragma once
// A playback stream without a sound card: samples go to Emit (a file, or
// nowhere) no faster than a real device with a 40 ms buffer would play them.
// When nothing was written for a while the device played silence, and that
// silence is emitted too, so the output follows the wall clock from Open on.

#include "audio/PcmSink.h"
#include "audio/paced/RealTimeClock.h"

class RealTimeSink : public PcmSink {
  public:
    static constexpr int kBufferSamples = 320;  // 40 ms
    static constexpr int kPeriodSamples = 160;  // 20 ms

    RealTimeSink();
    int Write(const std::int16_t* samples, int count, int timeoutMs) override;
    void Drop() override;
    // What was emitted ahead of the clock and is not yet "played".
    int DelaySamples() override;

  protected:
    // Gives count samples to the output, or count samples of silence when
    // samples is null. Returns false when the output failed.
    virtual bool Emit(const std::int16_t* samples, int count) = 0;

  private:
    int Room() const;

    // Device thread only (and the thread that opens, before it runs).
    RealTimeClock clock_;
    std::int64_t written_ = 0;  // samples emitted since Open, silence included
};

#pragma once
// Counts samples against a monotonic clock from a starting moment, so that
// the drivers without a sound card (WAV files, silence, discard) take and
// give samples at the pace of a real 8 kHz device.

#include <chrono>
#include <cstdint>

class RealTimeClock {
  public:
    using Clock = std::chrono::steady_clock;

    void Restart() { start_ = Clock::now(); }
    // Samples that a device started at Restart has passed by now.
    std::int64_t SamplesElapsed() const;
    // Sleeps until `samples` have elapsed, at most timeoutMs. Returns whether they have.
    bool SleepUntil(std::int64_t samples, int timeoutMs) const;

  private:
    Clock::time_point start_ = Clock::now();
};

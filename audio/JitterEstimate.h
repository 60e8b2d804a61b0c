#pragma once
// How late the peer's voice arrives. Each datagram's transit is its arrival
// time less the sender's stamp (two clocks, so only differences mean
// anything); its lateness is how much longer it took than the quickest
// datagram of the last 10 s. The jitter is the worst lateness of the last
// 2 s: what the playback buffer must hold so that nothing arrives after
// its turn, forgotten soon after the line calms down.
//
// Times in milliseconds; stamps are the sender's 32-bit millisecond ticks.
// Used by one thread.

#include <cstdint>
#include <deque>

class JitterEstimate {
  public:
    static constexpr std::int64_t kPeakWindowMs = 2000;
    static constexpr std::int64_t kBaseWindowMs = 10000;

    void Reset();
    // Records a datagram stamped `stamp` that arrived at nowMs; returns its lateness.
    int Add(std::int64_t nowMs, std::uint32_t stamp);
    // The worst lateness recorded in the last kPeakWindowMs before nowMs.
    int JitterMs(std::int64_t nowMs) const;

  private:
    struct Arrival {
        std::int64_t atMs;
        std::int64_t transitMs;
    };
    bool started_ = false;
    std::uint32_t lastStamp_ = 0;
    std::int64_t unwrappedStamp_ = 0;  // lastStamp_ counted on past 2^32
    std::deque<Arrival> arrivals_;     // the last kBaseWindowMs, oldest first
};

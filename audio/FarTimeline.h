#pragma once
// The far-end voice on a sample clock: each block is placed at the moment
// the sound driver will play it, so what was playing at any moment of
// capture can be read back. A block that starts within 10 ms of where the
// previous one ended is placed right behind it: the small unevenness of the
// clock readings and the drivers' reports must not shift the reference a
// sample at a time under an adaptive filter.
//
// Not thread-safe: the owner (EchoPath) holds its lock around every call.

#include <cstdint>
#include <vector>

class FarTimeline {
  public:
    static constexpr int kJoinSamples = 80;  // 10 ms

    FarTimeline();
    void Clear();
    // count samples that start playing at clock position `at`.
    void Place(std::int64_t at, const std::int16_t* samples, int count);
    // count samples from clock position `from` on; silence where nothing was placed.
    void Read(std::int64_t from, std::int16_t* samples, int count) const;
    // count samples from a position between two on (band-limited).
    void Read(double from, std::int16_t* samples, int count) const;
    // One past the last placed position (nothing is known to play from there on).
    std::int64_t End() const { return end_; }

  private:
    std::vector<std::int16_t> ring_;  // indexed by clock position
    std::int64_t begin_ = 0;          // oldest position still held
    std::int64_t end_ = 0;            // one past the last placed sample; begin_ == end_: empty
};

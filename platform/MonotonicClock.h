#pragma once
// Milliseconds of the monotonic clock, for timings that several threads
// compare (when the peer was last heard from, when a line last drained).

#include <chrono>
#include <cstdint>

inline std::int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

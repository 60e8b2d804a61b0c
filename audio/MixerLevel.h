#pragma once
// The 0..10 volume level of the control bar against a mixer control's raw
// range. Writing rounds up and reading truncates, so a level written reads
// back as the same level (for any range of at least ten steps).

#include <cstdint>

namespace mixerlevel {

constexpr int kMaxLevel = 10;
constexpr int kLevelWithoutRange = 2;  // what a control with an empty range reads as

// min + range * level / 10, rounded up to the next whole value.
std::int64_t ToValue(std::int64_t min, std::int64_t max, int level);
// (value - min) / range * 10, truncated; kLevelWithoutRange when max <= min.
int FromValue(std::int64_t min, std::int64_t max, std::int64_t value);

}  // namespace mixerlevel

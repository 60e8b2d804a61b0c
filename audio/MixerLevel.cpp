#include "audio/MixerLevel.h"

#include <algorithm>

namespace mixerlevel {

// Whole-number arithmetic gives the rounding of the exact fraction; a
// floating-point product such as 65535 * 0.1 * 10 may land a hair above the
// range and round up past its end.
std::int64_t ToValue(std::int64_t min, std::int64_t max, int level) {
    level = std::clamp(level, 0, kMaxLevel);
    std::int64_t range = std::max<std::int64_t>(max - min, 0);
    return min + (range * level + kMaxLevel - 1) / kMaxLevel;
}

int FromValue(std::int64_t min, std::int64_t max, std::int64_t value) {
    if (max <= min) return kLevelWithoutRange;
    value = std::clamp(value, min, max);
    return static_cast<int>((value - min) * kMaxLevel / (max - min));
}

}  // namespace mixerlevel

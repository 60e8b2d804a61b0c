#include "video/VideoPacing.h"

namespace pacing {

std::int32_t ChunkSize(std::int32_t budget) {
    std::int32_t size = budget / kChunksPerSecond;
    return size > 0 ? size : 1;
}

bool FrameFits(std::int32_t queued, std::int32_t length, std::int32_t chunkSize) {
    // 64-bit: a tiny chunk size and a large frame must not overflow.
    return std::int64_t(queued) + 1 + length / chunkSize < kQueueCapacity;
}

}  // namespace pacing

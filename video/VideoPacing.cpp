#include "video/VideoPacing.h"

#include <cstring>

#include "wire/FrameQueue.h"

namespace pacing {

std::int32_t ChunkSize(std::int32_t budget) {
    std::int32_t size = budget / kChunksPerSecond;
    return size > 0 ? size : 1;
}

bool FrameFits(std::int32_t queued, std::int32_t length, std::int32_t chunkSize) {
    // 64-bit: a tiny chunk size and a large frame must not overflow.
    return std::int64_t(queued) + 1 + length / chunkSize < kQueueCapacity;
}

std::int64_t FrameTicks(std::int32_t length, std::int32_t chunkSize) {
    const std::int64_t bytes = std::int64_t(kHeaderBytes) + (length > 0 ? length : 0);
    return (bytes + chunkSize - 1) / chunkSize;
}

bool QueueMessage(FrameQueue& queue, const unsigned char* header, const unsigned char* payload, std::int32_t length,
                  std::int32_t chunkSize, std::vector<unsigned char>& scratch) {
    const std::int32_t total = kHeaderBytes + (length > 0 ? length : 0);
    if (scratch.size() < std::size_t(total)) scratch.resize(std::size_t(total));
    std::memcpy(scratch.data(), header, kHeaderBytes);
    if (length > 0) std::memcpy(scratch.data() + kHeaderBytes, payload, std::size_t(length));
    // The queue refuses, whole, a message whose pieces could reach its
    // capacity; as one thread at a time adds, every piece it takes finds room.
    return queue.AddPieces(scratch.data(), total, chunkSize) >= 0;
}

}  // namespace pacing

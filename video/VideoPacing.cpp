#include "video/VideoPacing.h"

#include <algorithm>
#include <cstring>

#include "wire/FrameQueue.h"

namespace pacing {

std::int32_t ChunkSize(std::int32_t budget) {
    std::int32_t size = budget / kChunksPerSecond;
    return size > 0 ? size : 1;
}

void WriteCredit::Restart() {
    credit_ = room_ = 0;
    lastSecond_.fill({0, 0});
}

void WriteCredit::Tick(std::int32_t chunkSize, std::int32_t callChunkSize, std::int32_t expected) {
    chunk_ = chunkSize;
    expected_ = std::max(expected, 0);
    const std::int32_t ticksPerWrite = TicksPerWrite(chunkSize);
    writeBytes_ = chunkSize * ticksPerWrite;
    if (ticksPerWrite > 1) {
        writeBytes_ = std::max(writeBytes_, std::min(expected_ + expected_ / 4, kMaxFrameWriteBytes));
    }
    credit_ = std::min<std::int64_t>(credit_ + chunkSize, writeBytes_);
    tick_ = (tick_ + 1) % lastSecond_.size();
    lastSecond_[tick_] = {callChunkSize, 0};
    room_ = 0;
    for (const TickBytes& tick : lastSecond_) room_ += tick.chunk - tick.sent;
}

std::int64_t WriteCredit::Allowance() const { return std::clamp<std::int64_t>(room_, 0, credit_); }

bool WriteCredit::WriteDue(std::int64_t pending) const {
    if (pending <= 0) return false;
    const std::int64_t allowance = Allowance();
    if (allowance >= writeBytes_) return true;
    // Early, or as much as the call's budget allows this second.
    return allowance >= kMinEarlyWrite && (pending <= allowance || room_ < credit_);
}

void WriteCredit::Wrote(std::int32_t bytes) {
    const std::int32_t cost = std::max(bytes, kMinEarlyWrite);
    credit_ = std::max<std::int64_t>(credit_ - cost, 0);
    room_ -= bytes;
    lastSecond_[tick_].sent += bytes;
}

// The frame asked for now is queued before the next tick; that tick writes
// it when its allowance covers a whole write, or all that is queued then.
bool WriteCredit::WantsFrame(std::int64_t pending) const {
    if (!WantsRefill(pending, writeBytes_)) return false;  // the next write is full without it
    const std::int64_t nextAllowance = std::min<std::int64_t>(credit_ + chunk_, writeBytes_);
    const std::int64_t needed = std::max<std::int64_t>(pending + expected_, kMinEarlyWrite);
    return nextAllowance >= std::min<std::int64_t>(writeBytes_, needed);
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

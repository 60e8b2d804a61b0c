#pragma once
// The sender thread's side of the send queue: each write sends the bytes
// it is allowed from the head of the queue, across the end of one queued
// piece into the next. When to write and to ask for the next frame is
// pacing::WriteCredit's (VideoPacing.h).
//
// Used by the sender thread only; Restart runs while that thread is stopped.

#include <cstdint>
#include <functional>
#include <vector>

class FrameQueue;

class ChunkSender {
  public:
    // Sends all the bytes it is given, or returns false (the connection is
    // going away); nothing counts as sent then and the next tick tries again.
    using SendFunction = std::function<bool(const unsigned char* data, std::int32_t length)>;

    explicit ChunkSender(FrameQueue& queue) : queue_(queue) {}

    // The queue was cleared: nothing of its head has been sent.
    void Restart() { headSent_ = 0; }

    // The bytes sent.
    std::int32_t Tick(std::int32_t chunkSize, const SendFunction& send);

    // Bytes queued and not yet sent, counted up to `limit` (the sender only
    // needs to know whether a tick's worth is there).
    std::int64_t PendingBytes(std::int64_t limit);

  private:
    FrameQueue& queue_;
    std::int32_t headSent_ = 0;        // bytes of the oldest entry already on the wire
    std::vector<unsigned char> tick_;  // the bytes of one tick; grows to one chunk once
};

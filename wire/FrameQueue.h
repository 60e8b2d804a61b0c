#pragma once
// The bounded first-in-first-out list of byte blocks between a producer (the
// recorder's device thread, the video compressor) and the one thread that
// sends them. Every operation takes the queue's own re-entrant lock. The
// queue owns its blocks: a block returned by Get stays valid until that same
// consumer removes it.
//
// Two manual-reset events: the data event is set by every add and reset only
// by the consumer (its wake-up signal, never lost while it is busy); the
// empty event is set at construction, whenever a removal leaves no entry and
// at the end of every Clear, and the queue never resets it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Event.h"
#include "wire/FrameBlock.h"

class FrameQueue {
  public:
    static constexpr int kCapacity = 256;  // entries

    FrameQueue();
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Queues the block behind the last entry and returns the new count, or
    // -1 when the queue is full (the block is then destroyed).
    std::int32_t Add(std::unique_ptr<FrameBlock> block);
    // Queues a copy of length bytes; the caller's buffer is free on return.
    std::int32_t AddCopy(const void* data, std::int32_t length);
    // Cuts the buffer into pieces of pieceSize bytes (the last one holds the
    // remainder) and queues each; refused with -1, adding nothing, when
    // length / pieceSize plus the current count reaches the capacity. A piece
    // that meets a full queue is dropped and the rest are still tried.
    // Returns the number of pieces minus one.
    std::int32_t AddPieces(const void* data, std::int32_t length, std::int32_t pieceSize);

    // The entry at index (0 = oldest), or null past the end. Nothing is removed.
    FrameBlock* Get(std::int32_t index);
    bool RemoveAt(std::int32_t index);
    void Clear();
    // Read without the lock by consumers as their loop test; Get guards the end.
    std::int32_t Count() const { return count_.load(); }

    Event& DataEvent() { return dataEvent_; }
    Event& EmptyEvent() { return emptyEvent_; }

  private:
    Event emptyEvent_{true};
    Event dataEvent_{false};
    std::recursive_mutex lock_;
    // Oldest first; the slot behind the last entry is always null. Guarded by lock_.
    FrameBlock* slots_[kCapacity + 1] = {};
    // Written under lock_; read without it by Count() and the AddPieces test.
    std::atomic<std::int32_t> count_{0};
};

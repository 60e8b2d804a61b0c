#pragma once
// The pacing of the own video. The sender sends one chunk's worth of bytes
// (budget / 20) per 50 ms tick, so the line carries at most the budget in
// bytes per second, headers included; chunks under kMinWriteBytes are
// written a few ticks' worth at a time, or as soon as a queued frame ends
// within the allowance (WriteCredit). A frame message (its 12-byte header
// and its payload) is cut into chunks as one run of bytes, so the header
// leaves in the same tick as the start of its payload, and a tick that
// ends one frame carries on with the next. A new frame is asked for at
// the tick before the write that will carry it; where a chunk fills a
// write, as soon as what stays queued is less than the next tick sends:
// the line never idles while a frame is compressed, and no frame waits
// behind more than the one being sent. The frame rate follows the budget
// and the size of the compressed frames by itself, at most one new frame
// per tick.
//
// A frame whose chunks would fill the 256-entry send queue is dropped
// whole: the peer never sees a header without its payload. A frame that
// would take longer than kMaxFrameTicks to send is coded again coarser
// (QualityCeiling), so the peer's picture stays fresh on a slow line.
//
// Frames carry stamps 0..59. The frame after one that never reached the
// queue is a key frame, because the peer's decoder would otherwise build on
// a picture it never got; so is a stream's first. The frame with stamp 0
// is a key frame too, a refresh the peer's decoder does not need (the
// connection loses nothing), and only while the last key frame would leave
// within kMaxFrameTicks at the current budget: on a slower line each
// refresh would hold the peer's picture still for a second or more.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/FrameQueue.h"
#include "wire/PacketHeader.h"

namespace pacing {

constexpr int kPacing = 2;
constexpr int kTickMs = 100 / kPacing;                 // 50
constexpr int kChunksPerSecond = 10 * kPacing;         // 20
constexpr int kQueueCapacity = FrameQueue::kCapacity;  // entries of the send queue
constexpr int kStampPeriod = 60;                       // frames from one key frame to the next
constexpr std::int32_t kHeaderBytes = std::int32_t(kPacketHeaderSize);
// Ticks a frame message may take: 0.3 s. The picture on the peer's screen
// is as old as its frame took to leave and is replaced as the next one
// arrives, so that the peer's picture is never more than about a second old.
constexpr std::int32_t kMaxFrameTicks = 6;

// Bytes per chunk for a budget in bytes per second; never below 1, so a
// budget under 20 bytes per second still paces (one byte per tick).
std::int32_t ChunkSize(std::int32_t budget);

// On a slow line a tick's chunk is smaller than the headers that carry it
// (40 bytes each way, the acknowledgement included), which would take half
// of a 64 kbit/s line: the sender then writes every n-th tick n chunks'
// worth, at least kMinWriteBytes, at the same rate.
constexpr std::int32_t kMinWriteBytes = 512;
inline std::int32_t TicksPerWrite(std::int32_t chunkSize) {
    return chunkSize >= kMinWriteBytes ? 1 : (kMinWriteBytes + chunkSize - 1) / chunkSize;
}

// The sender's allowance: each tick adds a chunk's worth, up to a whole
// write's (TicksPerWrite chunks). A write is due when the allowance is a
// whole write's, or sooner once it covers everything queued and at least
// kMinEarlyWrite: a frame that ends in the queue leaves as soon as the
// rate allows, instead of waiting for the bytes of a frame not yet coded
// (the peer would get two frames at once and see only the second). Such a
// write costs at least kMinEarlyWrite of the allowance, so tiny frames
// never make more segments than 512-byte writes at twice the rate would,
// one frame to a segment. Whatever was saved up, no 20 ticks in a row
// carry more than 20 chunks of the call's budget, so no second carries
// more than the peer allows; where that is what holds a write back, the
// write carries what it may of the frame. The next frame is asked for at
// the tick before the write that would carry it, so it is grabbed fresh
// for that write and never waits a write out in the queue. On a line whose
// chunks fill a write this is one chunk per tick, asked for as soon as
// less than a tick's worth is left.
//
// Where writes are batched, one write carries a whole frame of the size
// expected (the last delta's message, with a quarter to spare) when that
// is more than TicksPerWrite chunks, up to kMaxFrameWriteBytes: the frame
// leaves in one segment instead of being spread over two writes. It then
// reaches the peer as fast as the line goes rather than at the budget,
// and each segment not sent saves its headers and its acknowledgement, a
// tenth of a frame on a 64 kbit/s line. The bound is 128 ms of such a
// line: a voice datagram behind a segment, even one a router lets go
// first, waits for the whole segment.
constexpr std::int32_t kMinEarlyWrite = kMinWriteBytes / 2;
constexpr std::int32_t kMaxFrameWriteBytes = 1024;
class WriteCredit {
  public:
    void Restart();
    // A tick at chunkSize bytes per tick (of the frames' budget), the
    // call's budget at callChunkSize (the same or more); the next frame's
    // message expected to be `expected` bytes (0: not known yet).
    void Tick(std::int32_t chunkSize, std::int32_t callChunkSize, std::int32_t expected);
    // Whether a write is due with `pending` bytes queued (counted up to at
    // least WriteBytes() + 1).
    bool WriteDue(std::int64_t pending) const;
    // The most a write may carry now.
    std::int64_t Allowance() const;
    // A write carried `bytes`.
    void Wrote(std::int32_t bytes);
    // Whether to ask for a frame (of the size expected) with `pending`
    // bytes still queued.
    bool WantsFrame(std::int64_t pending) const;
    std::int32_t WriteBytes() const { return writeBytes_; }

  private:
    std::int32_t chunk_ = 1;
    std::int32_t writeBytes_ = 1;
    std::int32_t expected_ = 0;
    std::int64_t credit_ = 0;
    // What the call's budget allowed the last second's ticks and what they wrote.
    struct TickBytes {
        std::int32_t chunk;
        std::int32_t sent;
    };
    std::int64_t room_ = 0;                                 // of the last second, this tick's included
    std::array<TickBytes, kChunksPerSecond> lastSecond_{};  // this tick's and the 19 before
    std::size_t tick_ = 0;                                  // this tick's entry
};

// Whether a compressed frame of length bytes fits behind `queued` chunks:
// its message (header and payload as one run, cut into chunks of
// chunkSize) counts one chunk more than the payload's whole chunks, and
// that count stays below the queue's capacity.
bool FrameFits(std::int32_t queued, std::int32_t length, std::int32_t chunkSize);

// Ticks the frame message (header and payload) of a compressed frame of
// length bytes takes at chunkSize bytes per tick.
std::int64_t FrameTicks(std::int32_t length, std::int32_t chunkSize);
inline bool SendsInTime(std::int32_t length, std::int32_t chunkSize) {
    return FrameTicks(length, chunkSize) <= kMaxFrameTicks;
}

// Whether the sender should ask for a new frame with `queuedBytes` still to
// send: less than one tick's worth is left.
inline bool WantsRefill(std::int64_t queuedBytes, std::int32_t chunkSize) { return queuedBytes < chunkSize; }

// Queues header and payload as one run of bytes in pieces of chunkSize,
// through `scratch` (kept by the caller, so it grows once per stream).
// false, queuing nothing, when the queue cannot take every piece.
bool QueueMessage(FrameQueue& queue, const unsigned char* header, const unsigned char* payload, std::int32_t length,
                  std::int32_t chunkSize, std::vector<unsigned char>& scratch);

// When the sender's ticks are due. A tick is due a whole tick after the
// start of the one before, however late that one ran: a late tick is never
// followed by catch-up ticks back to back, so no second holds more than 20.
class TickClock {
  public:
    using Clock = std::chrono::steady_clock;
    explicit TickClock(Clock::time_point first) : due_(first) {}
    // How long to wait at `now` before the next tick; zero when it is due.
    std::chrono::milliseconds WaitAt(Clock::time_point now) const {
        return now < due_ ? std::chrono::ceil<std::chrono::milliseconds>(due_ - now) : std::chrono::milliseconds(0);
    }
    // A tick runs at `now`.
    void Ran(Clock::time_point now) { due_ = now + std::chrono::milliseconds(kTickMs); }

  private:
    Clock::time_point due_;
};

inline int NextStamp(int stamp) { return (stamp + 1) % kStampPeriod; }

// The key-frame request of a frame: the previous frame was lost, or stamp 0
// while a key frame leaves in time.
inline int KeyFrameRequest(int stamp, int previousLost, bool keyFrameInTime) {
    return (stamp == 0 && keyFrameInTime) || previousLost ? 1 : 0;
}

}  // namespace pacing

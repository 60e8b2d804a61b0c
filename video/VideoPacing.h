#pragma once
// The pacing of the own video. The sender sends one chunk per 50 ms tick,
// so a chunk of budget / 20 bytes keeps the line at about the budget (bytes
// per second), the 12-byte header chunk of every frame included. A new
// frame is asked for when fewer than 16 chunks are queued, so the frame
// rate follows the budget and the size of the compressed frames by itself.
// A frame whose chunks would fill the 256-entry send queue is dropped
// whole: the peer never sees a header without its payload.
//
// Frames carry stamps 0..59; the frame with stamp 0 is a key frame, and so
// is the frame after one that never reached the queue, because the peer's
// decoder would otherwise build on a picture it never got.

#include <cstdint>

namespace pacing {

constexpr int kPacing = 2;
constexpr int kTickMs = 100 / kPacing;          // 50
constexpr int kChunksPerSecond = 10 * kPacing;  // 20
constexpr int kRefillThreshold = 8 * kPacing;   // 16 queued chunks
constexpr int kQueueCapacity = 256;             // entries of the send queue
constexpr int kStampPeriod = 60;                // frames from one key frame to the next
constexpr std::int32_t kHeaderChunk = 12;       // bytes

// Bytes per chunk for a budget in bytes per second; never below 1, so a
// budget under 20 bytes per second still paces (one byte per tick).
std::int32_t ChunkSize(std::int32_t budget);

// Whether a compressed frame of length bytes, cut into chunks of chunkSize,
// fits behind `queued` chunks: its header chunk and payload chunks leave the
// count below the queue's capacity.
bool FrameFits(std::int32_t queued, std::int32_t length, std::int32_t chunkSize);

// Whether the sender should ask for a new frame once `remaining` chunks are left.
inline bool WantsRefill(std::int32_t remaining) { return remaining < kRefillThreshold; }

inline int NextStamp(int stamp) { return (stamp + 1) % kStampPeriod; }

// The key-frame request of a frame: stamp 0, or the previous frame was lost.
inline int KeyFrameRequest(int stamp, int previousLost) { return stamp == 0 || previousLost ? 1 : 0; }

}  // namespace pacing

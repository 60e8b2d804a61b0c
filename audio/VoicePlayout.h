#pragma once
// The playback buffer of the peer's voice: datagrams go in as they arrive,
// 65-byte blocks come out at the player's pace, each 20 ms frame in its
// place by the sender's stamps.
//
// - A frame that is missing when its turn comes is concealed (the last good
//   one repeated and muted, LossConcealer). While nothing newer has arrived
//   either, the line may only be late: the repeats are then played in front
//   of the missing frame, which grows the buffer, and when a later datagram
//   shows that the frame was lost after all, the repeats count as its
//   concealment. The repeats are silent after 320 ms; after 3 s with
//   nothing the stream has ended and the buffer goes idle until the next
//   datagram.
// - A datagram that arrives behind a later one (reordered, or late) is still
//   played wherever its frames have not had their turn yet.
// - The buffer holds what the measured jitter needs and gives the rest back.
//   For each arrival it knows how long the datagram's first frame will wait
//   before it is played, and how late the datagram was (JitterEstimate); a
//   datagram on time should wait the worst lateness of the last seconds
//   plus a margin (the target); its turn is when the player takes it, the
//   lead before it sounds. When every arrival of the last second would
//   have waited half a frame more than that, one frame is skipped where the
//   speech is quiet (or anywhere after 250 ms without a quiet one); a
//   whole 200 ms more (after a stall) is skipped at once. When arrivals
//   wait half a frame less than the target, a frame is played twice in
//   the same way. A stream starts once its first datagram has waited its
//   share of the target.
//
// Times are milliseconds of a monotonic clock, given by the caller; stamps
// are the sender's 32-bit millisecond ticks. Arrive, NextBlock and StartsInMs
// are called by one thread at a time (the owner serialises them); Reset
// before any of them.

#include <array>
#include <cstdint>
#include <deque>

#include "audio/GsmFrame.h"
#include "audio/JitterEstimate.h"
#include "audio/LossConcealer.h"

class VoicePlayout {
  public:
    static constexpr int kBlockBytes = 65;
    static constexpr int kBlockMs = 2 * GsmFrame::kMs;
    static constexpr int kCapacityFrames = 128;  // 2.56 s
    static constexpr int kMarginMs = 20;
    static constexpr int kMaxTargetMs = 400 + kMarginMs;

    // aheadBlocks: how many blocks the player and its sound driver take
    // before the first of them sounds; from then on they take one every
    // 40 ms, each that long before it sounds.
    explicit VoicePlayout(int aheadBlocks);
    void Reset();
    // A voice message's payload (whole 65-byte blocks), stamped by the
    // sender when it was recorded, read at nowMs.
    void Arrive(std::uint32_t stamp, const unsigned char* data, std::uint32_t length, std::int64_t nowMs);
    // The next block for the player; false when there is nothing to play now.
    bool NextBlock(std::int64_t nowMs, unsigned char* block);
    // While a stream fills: the milliseconds from nowMs until NextBlock gives
    // its first block (0: now). -1 otherwise: an idle buffer waits for a
    // datagram, a playing one gives a block whenever the player asks.
    int StartsInMs(std::int64_t nowMs) const;
    // What the buffer aims to hold ahead of a datagram that comes on time.
    int TargetMs(std::int64_t nowMs) const;

  private:
    enum class State { Idle, Filling, Playing };
    struct Slot {
        GsmFrame frame;
        bool present = false;
    };
    struct Excess {
        std::int64_t atMs;
        int ms;
    };

    std::int64_t IndexOf(std::uint32_t stamp, int frames);
    Slot& At(std::int64_t index) { return ring_[static_cast<std::size_t>(index % kCapacityFrames)]; }
    void Store(std::int64_t index, const unsigned char* block, int frames);
    void Discard(std::int64_t frames);
    void Steer(std::int64_t nowMs, std::int64_t firstIndex, int latenessMs);
    void Adjust(int frames, std::int64_t nowMs);
    void ShiftExcess(int ms);
    GsmFrame NextFrame(std::int64_t nowMs);

    State state_ = State::Idle;
    std::array<Slot, kCapacityFrames> ring_;
    std::int64_t next_ = 0;      // the frame whose turn comes next
    std::int64_t highest_ = -1;  // the latest frame stored
    int underrun_ = 0;           // repeats played in front of frame next_
    LossConcealer concealer_;
    JitterEstimate jitter_;

    // Stamps to frame numbers: the latest datagram seen.
    bool anchored_ = false;
    std::uint32_t refStamp_ = 0;
    std::int64_t refIndex_ = 0;
    int refFrames_ = 0;

    const int aheadBlocks_;
    std::int64_t startAtMs_ = 0;   // Filling: when the first block goes out
    std::int64_t nextTakeMs_ = 0;  // Playing: when the player will ask for the next block
    std::deque<Excess> excess_;    // the last second's arrivals: waiting beyond the target
    int adjust_ = 0;               // frames to play twice (+1) or skip (-1) at the next quiet frame
    std::int64_t adjustSinceMs_ = 0;
};

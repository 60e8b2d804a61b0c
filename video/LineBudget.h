#pragma once
// What the line really carries for the own video, learnt from how fast the
// connection drains: the bytes handed to it minus those the kernel still
// holds unacknowledged.
//
// The sender hands over a write only while the kernel holds less than what
// a round trip keeps in flight at the budget, and 100 ms of what the line
// drains more (never less than kMinBacklog), and a write longer than that
// only when the kernel holds nothing; so neither the kernel nor a router
// in front of a slow line ever holds seconds of pictures, and voice never
// waits behind them. Every window of kWindowMs (or two writes, where the
// sender writes less often; see pacing::TicksPerWrite) compares what
// drained with what the budget allowed:
//   - held back by that bound when a write was due: the line takes less than
//     the budget, which falls to 90 % of what drained, but at most by a
//     quarter in one window (a burst of the other side's pictures on a
//     shared line is no measure of it, and halving made frames wait there
//     for seconds at a budget half the line's) and never below kFloor;
//   - not held back: until the line first held it back, it doubles each
//     window (the frames coded for the low start may not fill it; the
//     bound on what the kernel holds guards the line meanwhile); from then
//     on it climbs 8 % a second when it was used (80 % of it drained) and
//     otherwise (fewer pictures than the budget allows) stays; never above
//     the ceiling (the chosen speed, or the peer's lower one).
// A stream starts at kStartBudget (or its ceiling when that is lower).
// A budget at the ceiling follows a new ceiling up or down; one below it
// (the line's) only comes down to a lower one.
// A window in which nothing drained is no measure of the line (an outage,
// or nothing to send): the budget stays. Bytes waiting with nothing
// drained for kStallMs make the connection count as stalled.
//
// Bytes, bytes per second and milliseconds of the caller's clock. Used by
// the sender thread only; Budget() is also read by the compress thread
// through the channel's copy of it.

#include <cstdint>

class LineBudget {
  public:
    static constexpr std::int64_t kWindowMs = 500;
    static constexpr std::int64_t kStallMs = 2000;
    static constexpr std::int64_t kBacklogMs = 100;
    static constexpr std::int64_t kMinBacklog = 400;
    static constexpr std::int32_t kFloor = 400;
    static constexpr std::int32_t kStartBudget = 8000;  // 64 kbit/s

    // A new stream: the budget starts at the ceiling, the line unmeasured.
    void Restart(std::int64_t nowMs, std::int32_t ceiling);
    // A new connection of the same stream: the line is the same one, so the
    // budget stays; only the counts of the old connection go.
    void NewConnection(std::int64_t nowMs);

    // One tick: handedTotal bytes given to this connection so far, of which
    // backlog are still unacknowledged; writeBytes what the sender would
    // write now (0: nothing is due); roundTripMs the connection's round
    // trip now (its shortest since the connection began counts as the
    // line's, the rest is queue). Returns whether it may.
    bool Tick(std::int64_t nowMs, std::int64_t handedTotal, std::int64_t backlog, std::int64_t writeBytes,
              std::int32_t ceiling, std::int64_t roundTripMs = 0);

    // Bytes per second for the frames: the line's share, at most the ceiling.
    std::int32_t Budget() const { return budget_; }
    // The most the kernel may hold before the next tick's worth is handed over.
    std::int64_t BacklogLimit() const;
    // Whether a write of `bytes` may go: the kernel holds less than its
    // bound, and nothing at all when the write alone is more than that (a
    // whole frame in one segment), so that the line never holds more than
    // one such write and what queues behind it (voice) waits for no more.
    bool HasRoom(std::int64_t backlog, std::int64_t bytes) const {
        const std::int64_t limit = BacklogLimit();
        return backlog < limit && (bytes <= limit || backlog == 0);
    }
    bool Stalled(std::int64_t nowMs) const { return nowMs - lastDrainMs_ >= kStallMs; }

  private:
    void CloseWindow(std::int64_t nowMs, std::int64_t drained);
    std::int64_t WindowMs() const;

    std::int32_t ceiling_ = 0;
    std::int32_t budget_ = 0;
    std::int64_t drainRate_ = 0;  // bytes per second drained in the last window that drained
    std::int64_t windowStartMs_ = 0;
    std::int64_t windowStartDrained_ = 0;
    std::int64_t drained_ = 0;  // of this connection
    std::int64_t lastDrainMs_ = 0;
    std::int64_t roundTripMs_ = -1;  // the shortest seen: bytes in flight for a round trip are no queue
    bool heldBack_ = false;     // in this window
    bool lineFound_ = false;    // the line has held the budget back since the stream began
};

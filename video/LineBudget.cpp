#include "video/LineBudget.h"

#include <algorithm>

#include "video/VideoPacing.h"

void LineBudget::Restart(std::int64_t nowMs, std::int32_t ceiling) {
    ceiling_ = ceiling;
    budget_ = std::min(ceiling, kStartBudget);
    drainRate_ = 0;
    lineFound_ = false;
    NewConnection(nowMs);
}

void LineBudget::NewConnection(std::int64_t nowMs) {
    windowStartMs_ = nowMs;
    windowStartDrained_ = 0;
    drained_ = 0;
    lastDrainMs_ = nowMs;
    roundTripMs_ = -1;
    heldBack_ = false;
}

std::int64_t LineBudget::BacklogLimit() const {
    // Until a window has measured the line, nothing is known of it: the
    // least is held, so a slow line is not handed seconds' worth at once.
    // What a round trip keeps in flight at the rate aimed for is no queue.
    const std::int64_t inFlight = std::max<std::int64_t>(budget_, drainRate_) * std::max<std::int64_t>(roundTripMs_, 0);
    return std::max(kMinBacklog, (drainRate_ * kBacklogMs + inFlight) / 1000);
}

std::int64_t LineBudget::WindowMs() const {
    return std::max<std::int64_t>(kWindowMs, 2 * pacing::TicksPerWrite(pacing::ChunkSize(budget_)) * pacing::kTickMs);
}

bool LineBudget::Tick(std::int64_t nowMs, std::int64_t handedTotal, std::int64_t backlog, std::int64_t writeBytes,
                      std::int32_t ceiling, std::int64_t roundTripMs) {
    if (roundTripMs > 0 && (roundTripMs_ < 0 || roundTripMs < roundTripMs_)) roundTripMs_ = roundTripMs;
    if (ceiling != ceiling_) {
        // A budget the ceiling held down follows it up; one the line held
        // down stays until the line shows it carries more.
        budget_ = budget_ >= ceiling_ ? ceiling : std::min(budget_, ceiling);
        ceiling_ = ceiling;
    }
    backlog = std::max<std::int64_t>(backlog, 0);
    const std::int64_t drained = std::max(handedTotal - backlog, drained_);
    if (drained > drained_ || backlog == 0) lastDrainMs_ = nowMs;
    drained_ = drained;
    const bool maySend = HasRoom(backlog, writeBytes);
    if (!maySend && writeBytes > 0) heldBack_ = true;
    if (nowMs - windowStartMs_ >= WindowMs()) CloseWindow(nowMs, drained);
    return maySend;
}

void LineBudget::CloseWindow(std::int64_t nowMs, std::int64_t drained) {
    const std::int64_t elapsed = nowMs - windowStartMs_;
    const std::int64_t windowDrained = drained - windowStartDrained_;
    if (windowDrained > 0 && ceiling_ > 0) {
        drainRate_ = windowDrained * 1000 / elapsed;
        const std::int64_t allowed = std::int64_t(budget_) * elapsed / 1000;
        if (heldBack_) {
            const std::int64_t lowered = std::max(drainRate_ * 9 / 10, std::int64_t(budget_) * 3 / 4);
            budget_ = std::int32_t(std::min<std::int64_t>(std::max<std::int64_t>(lowered, kFloor), ceiling_));
            lineFound_ = true;
        } else if (!lineFound_) {
            // Frames coded for the low start may not fill it: until the line
            // shows a limit, the bound on what the kernel holds is the guard.
            budget_ = std::int32_t(std::min<std::int64_t>(ceiling_, std::int64_t(budget_) * 2));
        } else if (windowDrained * 10 >= allowed * 8) {
            budget_ = std::int32_t(
                std::min<std::int64_t>(ceiling_, std::int64_t(budget_) * (1000 + 8 * elapsed / 100) / 1000 + 1));
        }
    }
    windowStartMs_ = nowMs;
    windowStartDrained_ = drained;
    heldBack_ = false;
}

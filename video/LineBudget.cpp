#include "video/LineBudget.h"

#include <algorithm>

void LineBudget::Restart(std::int64_t nowMs, std::int32_t ceiling) {
    ceiling_ = ceiling;
    budget_ = ceiling;
    drainRate_ = 0;
    NewConnection(nowMs);
}

void LineBudget::NewConnection(std::int64_t nowMs) {
    windowStartMs_ = nowMs;
    windowStartDrained_ = 0;
    drained_ = 0;
    lastDrainMs_ = nowMs;
    heldBack_ = false;
}

std::int64_t LineBudget::BacklogLimit() const {
    // Until a window has measured the line, nothing is known of it: the
    // least is held, so a slow line is not handed seconds' worth at once.
    return std::max(kMinBacklog, drainRate_ * kBacklogMs / 1000);
}

bool LineBudget::Tick(std::int64_t nowMs, std::int64_t handedTotal, std::int64_t backlog, bool hasBytes,
                      std::int32_t ceiling) {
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
    const bool maySend = backlog < BacklogLimit();
    if (!maySend && hasBytes) heldBack_ = true;
    if (nowMs - windowStartMs_ >= kWindowMs) CloseWindow(nowMs, drained);
    return maySend;
}

void LineBudget::CloseWindow(std::int64_t nowMs, std::int64_t drained) {
    const std::int64_t elapsed = nowMs - windowStartMs_;
    const std::int64_t windowDrained = drained - windowStartDrained_;
    if (windowDrained > 0 && ceiling_ > 0) {
        drainRate_ = windowDrained * 1000 / elapsed;
        const std::int64_t allowed = std::int64_t(budget_) * elapsed / 1000;
        if (heldBack_) {
            budget_ = std::int32_t(std::min<std::int64_t>(std::max<std::int64_t>(drainRate_ * 9 / 10, kFloor), ceiling_));
        } else if (windowDrained * 10 >= allowed * 8) {
            budget_ = std::int32_t(std::min<std::int64_t>(ceiling_, std::int64_t(budget_) * 104 / 100 + 1));
        }
    }
    windowStartMs_ = nowMs;
    windowStartDrained_ = drained;
    heldBack_ = false;
}

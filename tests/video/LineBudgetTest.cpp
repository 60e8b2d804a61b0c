// The line budget driven through simulated lines on a fake clock: a line
// drains what it was given at its own rate, the sender offers a tick's
// worth every 50 ms whenever the budget lets it, and the budget that comes
// out must follow the line without ever holding seconds of pictures in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "video/LineBudget.h"
#include "video/VideoPacing.h"

namespace {

// A line that carries `rate` bytes per second of what the sender handed it,
// with an outage (rate 0) or a change of rate from some moment on.
struct SimulatedLine {
    struct Phase {
        std::int64_t fromMs;
        std::int64_t rate;  // bytes per second
    };
    std::vector<Phase> phases;
    std::int64_t roundTripMs = 0;  // from leaving the line to the acknowledgement
    std::int64_t handed = 0;
    std::int64_t backlog = 0;  // handed and not yet acknowledged
    std::int64_t queued = 0;   // of those, not yet carried
    std::deque<std::pair<std::int64_t, std::int64_t>> inFlight{};  // (acknowledged at, bytes)
    double carry = 0;

    std::int64_t RateAt(std::int64_t nowMs) const {
        std::int64_t rate = 0;
        for (const Phase& phase : phases) {
            if (nowMs >= phase.fromMs) rate = phase.rate;
        }
        return rate;
    }
    void Hand(std::int64_t bytes) {
        handed += bytes;
        backlog += bytes;
        queued += bytes;
    }
    void Advance(std::int64_t nowMs, std::int64_t ms) {
        carry += double(RateAt(nowMs)) * double(ms) / 1000.0;
        const auto drained = std::min(queued, std::int64_t(carry));
        queued -= drained;
        carry = std::min(carry - double(drained), 1500.0);  // an idle line saves up no more than a packet
        inFlight.emplace_back(nowMs + roundTripMs, drained);
        while (!inFlight.empty() && inFlight.front().first <= nowMs) {
            backlog -= inFlight.front().second;
            inFlight.pop_front();
        }
    }
};

struct LineRun {
    std::int32_t finalBudget = 0;
    std::int32_t lowestBudget = 0;
    std::int64_t largestBacklogMs = 0;  // the kernel's holding, in time of the line's rate, after the first 5 s
    bool stalled = false;
};

// Drives the budget over the line for durationMs with the sender always
// having bytes to send (or only `offered` bytes per second when given).
LineRun Drive(SimulatedLine& line, std::int32_t ceiling, std::int64_t durationMs, std::int64_t offered = -1) {
    LineBudget budget;
    budget.Restart(0, ceiling);
    LineRun run;
    run.lowestBudget = ceiling;
    double offeredCarry = 0;
    for (std::int64_t now = 0; now < durationMs; now += pacing::kTickMs) {
        line.Advance(now, pacing::kTickMs);
        const bool may =
            budget.Tick(now, line.handed, line.backlog, pacing::ChunkSize(budget.Budget()), ceiling, line.roundTripMs);
        if (budget.Stalled(now)) run.stalled = true;
        if (may) {
            std::int64_t tick = pacing::ChunkSize(budget.Budget());
            if (offered >= 0) {
                offeredCarry += double(offered) * pacing::kTickMs / 1000.0;
                tick = std::min<std::int64_t>(tick, std::int64_t(offeredCarry));
                offeredCarry -= double(tick);
            }
            line.Hand(tick);
        }
        const std::int64_t rate = line.RateAt(now);
        if (now >= 5000 && rate > 0) run.largestBacklogMs = std::max(run.largestBacklogMs, line.backlog * 1000 / rate);
        run.lowestBudget = std::min(run.lowestBudget, budget.Budget());
    }
    run.finalBudget = budget.Budget();
    return run;
}

// One tick of a sender that always has a chunk to write: the line moves
// on, and the budget's chunk goes to it when the budget lets it.
void OfferChunk(LineBudget& budget, SimulatedLine& line, std::int64_t now, std::int32_t ceiling) {
    line.Advance(now, pacing::kTickMs);
    const std::int64_t chunk = pacing::ChunkSize(budget.Budget());
    if (budget.Tick(now, line.handed, line.backlog, chunk, ceiling, line.roundTripMs)) line.Hand(chunk);
}

TEST(LineBudget, FollowsTheLineDownAndHoldsLittleInIt) {
    struct Row {
        const char* what;
        std::int32_t ceiling;  // bytes per second
        std::int64_t rate;     // what the line carries
        std::int32_t lowest, highest;
        std::int64_t roundTripMs = 0;
    };
    const Row rows[] = {
        {"fastest speed on 256 kbit/s", 125895, 32000, 24000, 35200},
        {"fastest speed on 64 kbit/s", 125895, 6000, 4400, 6600},
        {"fastest speed on a share of 64 kbit/s", 125895, 2000, 1400, 2200},
        {"speed 3 on a faster line stays at its ceiling", 29895, 125000, 29895, 29895},
        {"256 kbit/s across the world (300 ms round trip)", 125895, 32000, 24000, 35200, 300},
    };
    for (const Row& row : rows) {
        SimulatedLine line{{{0, row.rate}}, row.roundTripMs};
        LineRun run = Drive(line, row.ceiling, 30000);
        EXPECT_GE(run.finalBudget, row.lowest) << row.what;
        EXPECT_LE(run.finalBudget, row.highest) << row.what;
        // Never more than a third of a second of the line's worth waits in
        // it, beyond what its round trip keeps in flight.
        EXPECT_LE(run.largestBacklogMs, 330 + row.roundTripMs) << row.what;
        EXPECT_FALSE(run.stalled) << row.what;
    }
}

TEST(LineBudget, ClimbsBackSlowlyWhenTheLineRecoversButNeverAboveTheCeiling) {
    SimulatedLine line{{{0, 6000}, {20000, 125000}}};
    LineBudget budget;
    const std::int32_t ceiling = 29895;
    budget.Restart(0, ceiling);
    std::int32_t atRecovery = 0, twoSecondsLater = 0;
    for (std::int64_t now = 0; now < 60000; now += pacing::kTickMs) {
        OfferChunk(budget, line, now, ceiling);
        if (now == 20000) atRecovery = budget.Budget();
        if (now == 22000) twoSecondsLater = budget.Budget();
        EXPECT_LE(budget.Budget(), ceiling);
    }
    EXPECT_LE(atRecovery, 6600);
    // About 8 % a second: far from a jump to the ceiling.
    EXPECT_LE(twoSecondsLater, atRecovery * 125 / 100);
    EXPECT_EQ(budget.Budget(), ceiling);
}

TEST(LineBudget, AnOutageLeavesTheBudgetAndCountsAsAStallAfterTwoSeconds) {
    SimulatedLine line{{{0, 6000}, {20000, 0}}};
    LineBudget budget;
    budget.Restart(0, 125895);
    std::int32_t beforeOutage = 0;
    std::int64_t stalledAt = -1;
    for (std::int64_t now = 0; now < 26000; now += pacing::kTickMs) {
        OfferChunk(budget, line, now, 125895);
        if (now == 20000 + LineBudget::kWindowMs) beforeOutage = budget.Budget();
        if (stalledAt < 0 && budget.Stalled(now)) stalledAt = now;
    }
    EXPECT_EQ(budget.Budget(), beforeOutage);
    EXPECT_GE(stalledAt, 20000 + LineBudget::kStallMs - pacing::kTickMs);
    EXPECT_LE(stalledAt, 20000 + LineBudget::kStallMs + LineBudget::kWindowMs);

    // A new connection on the same line keeps what was learnt of it.
    budget.NewConnection(26000);
    EXPECT_EQ(budget.Budget(), beforeOutage);
    EXPECT_FALSE(budget.Stalled(26000));
}

TEST(LineBudget, FewerPicturesThanTheBudgetAllowsNeitherLowerNorRaiseIt) {
    // A 6,000-byte line has set the budget; then the line grows to 125,000
    // bytes but the sender offers only 3,000 bytes a second: the line is not
    // the limit, and a budget it never used proves nothing.
    SimulatedLine line{{{0, 6000}, {10000, 125000}}};
    LineBudget budget;
    budget.Restart(0, 20000);
    std::int32_t atChange = 0;
    double offered = 0;
    for (std::int64_t now = 0; now < 30000; now += pacing::kTickMs) {
        line.Advance(now, pacing::kTickMs);
        const std::int64_t chunk = pacing::ChunkSize(budget.Budget());
        if (now < 10000) {
            if (budget.Tick(now, line.handed, line.backlog, chunk, 20000)) line.Hand(chunk);
            atChange = budget.Budget();
            continue;
        }
        offered = std::min(offered + 3000.0 * pacing::kTickMs / 1000, double(chunk));
        if (budget.Tick(now, line.handed, line.backlog, std::int64_t(offered), 20000)) {
            line.Hand(std::int64_t(offered));
            offered -= std::int64_t(offered);
        }
        // The window that drains what the slow line still held may move it once.
        if (now < 10000 + 2 * LineBudget::kWindowMs) {
            atChange = budget.Budget();
            continue;
        }
        EXPECT_EQ(budget.Budget(), atChange) << now;
    }
    EXPECT_LT(atChange, 7000);
}

TEST(LineBudget, ANewStreamStartsLowAndFindsAFastLineWithinSeconds) {
    SimulatedLine line{{{0, 1000000}}};
    LineBudget budget;
    budget.Restart(0, 125895);
    EXPECT_EQ(budget.Budget(), LineBudget::kStartBudget);
    std::int64_t reachedMs = -1;
    for (std::int64_t now = 0; now < 10000 && reachedMs < 0; now += pacing::kTickMs) {
        OfferChunk(budget, line, now, 125895);
        if (budget.Budget() == 125895) reachedMs = now;
    }
    EXPECT_GE(reachedMs, 0);
    EXPECT_LE(reachedMs, 3000);
}

TEST(LineBudget, ANewCeilingMovesABudgetItHeldButNotOneTheLineHeld) {
    LineBudget budget;
    budget.Restart(0, 29895);
    struct Row {
        std::int32_t ceiling;
        std::int32_t budget;
    };
    const Row ceilingBound[] = {{2095, 2095}, {0, 0}, {-5, -5}, {10, 10}, {125895, 125895}};
    std::int64_t now = 0;
    for (const Row& row : ceilingBound) {
        budget.Tick(now += 50, 0, 0, 1, row.ceiling);
        EXPECT_EQ(budget.Budget(), row.budget) << row.ceiling;
    }

    // Held down by a 6,000-byte line, the budget stays when the peer allows more.
    SimulatedLine line{{{0, 6000}}};
    budget.Restart(0, 29895);
    for (now = 0; now < 10000; now += pacing::kTickMs) {
        OfferChunk(budget, line, now, 29895);
    }
    const std::int32_t lineBound = budget.Budget();
    ASSERT_LT(lineBound, 7000);
    budget.Tick(now, line.handed, line.backlog, pacing::ChunkSize(budget.Budget()), 125895);
    EXPECT_LE(budget.Budget(), lineBound * 105 / 100);  // a window may close with this tick
    budget.Tick(now + 50, line.handed, line.backlog, pacing::ChunkSize(budget.Budget()), 2095);
    EXPECT_EQ(budget.Budget(), 2095);
}

// A line shared with the other direction drains little while the other
// side's pictures pass: one such window is no measure of the line, and
// the budget falls by at most a quarter in it, so the frames are not
// sized for half the line until it has climbed back.
TEST(LineBudget, AShortDipInWhatTheLineDrainsLowersTheBudgetByAQuarterAtMost) {
    SimulatedLine line{{{0, 2000}, {20000, 200}, {20000 + LineBudget::kWindowMs * 2, 2000}}};
    LineBudget budget;
    budget.Restart(0, 125895);
    std::int32_t beforeDip = 0, lowest = 125895;
    for (std::int64_t now = 0; now < 30000; now += pacing::kTickMs) {
        OfferChunk(budget, line, now, 125895);
        if (now == 19950) beforeDip = budget.Budget();
        if (now >= 20000) lowest = std::min(lowest, budget.Budget());
    }
    ASSERT_GT(beforeDip, 1400);
    // A second of dip: the windows it spoils take a quarter off each, not
    // half (which left a quarter of the line's budget here).
    EXPECT_GE(lowest, beforeDip / 2) << "before the dip " << beforeDip;
}

// A frame written whole may be longer than the kernel's bound: it is handed
// over only once the kernel holds nothing, so the line never holds more
// than one such write, and being held back so counts against the budget.
TEST(LineBudget, AWriteLongerThanTheBoundWaitsForAnEmptyKernel) {
    LineBudget budget;
    budget.Restart(0, 125895);
    const std::int64_t limit = budget.BacklogLimit();
    struct Row {
        std::int64_t backlog, bytes;
        bool may;
    };
    const Row rows[] = {{0, 3 * limit, true},          {1, limit + 1, false}, {limit - 1, limit, true},
                        {limit - 1, limit + 1, false}, {limit, 1, false},     {limit - 1, 0, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(budget.HasRoom(row.backlog, row.bytes), row.may) << row.backlog << " held, " << row.bytes;
    }

    // Frames of 700 bytes over a line of 1,500 bytes per second, one write
    // each whenever a frame's worth of the budget has been saved.
    SimulatedLine line{{{0, 1500}}, 10};
    std::int64_t saved = 0, largestHanded = 0;
    for (std::int64_t now = 0; now < 30000; now += pacing::kTickMs) {
        line.Advance(now, pacing::kTickMs);
        saved = std::min<std::int64_t>(saved + pacing::ChunkSize(budget.Budget()), 700);
        const std::int64_t write = saved == 700 ? 700 : 0;
        if (budget.Tick(now, line.handed, line.backlog, write, 125895, line.roundTripMs) && write > 0) {
            EXPECT_EQ(line.backlog, 0) << now;
            line.Hand(write);
            saved = 0;
        }
        if (now >= 5000) largestHanded = std::max(largestHanded, line.backlog);
    }
    EXPECT_LE(largestHanded, 700);
    // The budget follows the line (it would climb to the ceiling if being
    // held back so did not count).
    EXPECT_LE(budget.Budget(), 1500 * 5 / 4);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Event.h"
#include "platform/WorkerThread.h"

namespace {

// Waits up to five seconds for done(), looking every millisecond.
bool WaitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::atomic<int> g_started{0};

int CountAndWaitForStop(WorkerThread* thread) {
    ++g_started;
    thread->StopEvent().Wait();
    return 0;
}

int PollEvery100Ms(WorkerThread* thread) {
    while (thread->Pause(100)) {
    }
    return 0;
}

TEST(WorkerThread, StartTwiceRunsOneThreadAndStopEndsIt) {
    g_started = 0;
    WorkerThread worker;
    int context = 0;
    EXPECT_EQ(worker.Start(&CountAndWaitForStop, &context), 1);
    EXPECT_EQ(worker.Start(&CountAndWaitForStop, nullptr), 1);
    EXPECT_EQ(worker.Context(), &context);
    ASSERT_TRUE(WaitFor([] { return g_started.load() >= 1; }));
    worker.Stop();  // joins: every thread started by now has counted itself
    EXPECT_EQ(g_started.load(), 1);
    EXPECT_FALSE(worker.Running());
    worker.Stop();  // stopping a stopped thread does nothing
}

TEST(WorkerThread, RestartsAfterStopWithAFreshStopEvent) {
    WorkerThread worker;
    ASSERT_EQ(worker.Start(&PollEvery100Ms, nullptr), 1);
    worker.Stop();
    EXPECT_TRUE(worker.StopEvent().IsSet());
    ASSERT_EQ(worker.Start(&PollEvery100Ms, nullptr), 1);
    EXPECT_FALSE(worker.StopEvent().IsSet());
}

std::atomic<int> g_ended{0};

int PollThenCountTheEnd(WorkerThread* thread) {
    while (thread->Pause(100)) {
    }
    ++g_ended;
    return 0;
}

TEST(WorkerThread, DestroyingARunningThreadStopsIt) {
    g_ended = 0;
    auto worker = std::make_unique<WorkerThread>();
    ASSERT_EQ(worker->Start(&PollThenCountTheEnd, nullptr), 1);
    worker.reset();  // stops and joins: the procedure has returned by now
    EXPECT_EQ(g_ended.load(), 1);
}

TEST(Event, WaitAnyReportsTheFirstSignalledEventOrTimeOut) {
    Event data;
    Event stop;
    EXPECT_EQ(Event::WaitAny({&data, &stop}, 10), -1);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.Set();
    });
    EXPECT_EQ(Event::WaitAny({&data, &stop}), 1);
    setter.join();
    data.Set();
    EXPECT_EQ(Event::WaitAny({&data, &stop}, 0), 0);  // manual reset: both stay set
    data.Reset();
    EXPECT_EQ(Event::WaitAny({&data, &stop}, 0), 1);
}

}  // namespace

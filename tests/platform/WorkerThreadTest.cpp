#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Event.h"
#include "platform/WorkerThread.h"
#include "tests/fakes/TestSupport.h"

namespace {

using testing_support::PumpUntil;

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
    ASSERT_TRUE(PumpUntil([] { return g_started.load() >= 1; }));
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

// Each thread waits on its own event and one shared by all; the own events
// wake their thread alone, the shared one wakes every thread still waiting,
// and waits that ended leave nothing behind on the events they watched.
TEST(Event, ASetWakesEveryThreadWaitingOnThatEventAndOnlyThose) {
    constexpr int kThreads = 4;
    Event own[kThreads];
    Event shared;
    std::atomic<int> woken[kThreads] = {};
    auto waitRounds = [&](int index) {
        for (int round = 0; round < 50; ++round) {
            // The own event twice: a list may name an event more than once.
            const int found = Event::WaitAny({&own[index], &shared, &own[index]}, 20000);
            if (found == 0) own[index].Reset();  // before saying so, or the next Set may be lost
            woken[index].store(found == 0 ? 1 : found == 1 ? 2 : -1);
            if (found != 0) return;
        }
    };
    std::thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i) threads[i] = std::thread(waitRounds, i);
    // Thread 0 is woken by its own event many times over.
    for (int round = 0; round < 50; ++round) {
        woken[0].store(0);
        own[0].Set();
        ASSERT_TRUE(PumpUntil([&] { return woken[0].load() != 0; }));
        ASSERT_EQ(woken[0].load(), 1);
    }
    threads[0].join();
    for (int i = 1; i < kThreads; ++i) EXPECT_EQ(woken[i].load(), 0) << "thread " << i;
    shared.Set();
    // The waits' own bound (20 s) is far beyond this one: a thread left
    // unwoken shows here, not as a late return of its wait.
    for (int i = 1; i < kThreads; ++i) EXPECT_TRUE(PumpUntil([&] { return woken[i].load() == 2; })) << "thread " << i;
    for (int i = 1; i < kThreads; ++i) threads[i].join();
    // Nothing is left listed: Set and a new wait on the same events still work.
    shared.Reset();
    own[1].Set();
    EXPECT_EQ(Event::WaitAny({&shared, &own[1]}, 5000), 1);
}

// A wait on events and a descriptor (a pipe standing in for a socket):
// what is readable ends it, a Set from another thread ends it at once, a
// signalled event counts before the descriptor, a hung-up descriptor counts
// as readable, and a wake that was used leaves nothing behind for the next.
TEST(Event, AWaitOnADescriptorEndsWhenItIsReadableOrAnEventIsSet) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Event data;
    Event stop;
    EXPECT_EQ(Event::WaitAnyOrReadable({&data, &stop}, ends[0], 10), -1);
    const char byte = 'x';
    ASSERT_EQ(::write(ends[1], &byte, 1), 1);
    EXPECT_EQ(Event::WaitAnyOrReadable({&data, &stop}, ends[0], 5000), Event::kReadable);
    stop.Set();
    EXPECT_EQ(Event::WaitAnyOrReadable({&data, &stop}, ends[0], 5000), 1);
    stop.Reset();
    char taken = 0;
    ASSERT_EQ(::read(ends[0], &taken, 1), 1);

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        data.Set();
    });
    // No time limit: only the Set can end this wait.
    EXPECT_EQ(Event::WaitAnyOrReadable({&data, &stop}, ends[0]), 0);
    setter.join();
    data.Reset();
    EXPECT_EQ(Event::WaitAnyOrReadable({&data, &stop}, ends[0], 30), -1);
    // A plain wait on the same events still works after one on a descriptor.
    data.Set();
    EXPECT_EQ(Event::WaitAny({&stop, &data}, 5000), 1);
    data.Reset();

    ::close(ends[1]);
    EXPECT_EQ(Event::WaitAnyOrReadable({&data}, ends[0], 5000), Event::kReadable);
    ::close(ends[0]);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/QueuedCalls.h"
#include "tests/fakes/TestSupport.h"

namespace {

using testing_support::PumpFor;
using testing_support::PumpUntil;

// A worker hands plain (unsynchronised) data over with its calls: they run
// on the UI thread, in order, and see what the worker wrote before queuing.
// The worker is still running (it is joined only afterwards, and the flag
// that ends it orders nothing), so under the thread checker the calls
// themselves must show it the hand-over.
TEST(QueuedCalls, CallsFromAWorkerRunOnTheUiThreadInOrderWithTheWorkersData) {
    QueuedCalls calls;
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<int> seen;
    std::vector<std::thread::id> ranOn;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) {
            auto value = std::make_shared<int>(i * 10);
            calls.Queue([&, value] {
                seen.push_back(*value);
                ranOn.push_back(std::this_thread::get_id());
            });
        }
        while (!finished.load(std::memory_order_relaxed)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const bool allRan = PumpUntil([&] { return seen.size() == 3; });
    finished.store(true, std::memory_order_relaxed);
    worker.join();
    ASSERT_TRUE(allRan);
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, ui));
}

TEST(QueuedCalls, RunOnItsOwnThreadCallsAtOnceAndFromAWorkerLater) {
    QueuedCalls calls;
    int ran = 0;
    calls.Run([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    std::thread worker([&] { calls.Run([&] { ++ran; }); });
    worker.join();
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(PumpUntil([&] { return ran == 2; }));
}

TEST(QueuedCalls, CallsStillWaitingWhenItIsDestroyedNeverRun) {
    int ran = 0;
    {
        QueuedCalls calls;
        std::thread worker([&] { calls.Queue([&] { ++ran; }); });
        worker.join();
    }
    PumpFor(50);
    EXPECT_EQ(ran, 0);
}

// First asked for on a worker, the application's queue still runs its
// calls on the application's thread.
TEST(QueuedCalls, TheApplicationsCallsRunOnItsThreadWhoeverAskedFirst) {
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] {
        QueuedCalls::Application().Queue([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return ran; }));
    EXPECT_EQ(ranOn, ui);
}

}  // namespace

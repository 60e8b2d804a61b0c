#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Event.h"
#include "platform/MessageTarget.h"
#include "tests/fakes/TestSupport.h"

namespace {

using testing_support::PumpUntil;

class Doubler : public MessageTarget {
  public:
    long OnMessage(unsigned message, WParam wParam, LParam) override {
        handled.push_back(message);
        return static_cast<long>(wParam) * 2;
    }
    std::vector<unsigned> handled;
};

TEST(MessageTarget, PostedMessagesArriveInOrderOnTheUiThread) {
    Doubler target;
    std::thread worker([&] {
        for (unsigned m = 1; m <= 3; ++m) target.Post(m, 0, 0);
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return target.handled.size() == 3; }));
    EXPECT_EQ(target.handled, (std::vector<unsigned>{1, 2, 3}));
}

TEST(MessageTarget, SendFromTheUiThreadCallsTheHandlerDirectly) {
    Doubler target;
    EXPECT_EQ(target.Send(7, 21, 0), 42);
    EXPECT_EQ(target.handled.size(), 1u);
}

TEST(MessageTarget, SendFromAWorkerWaitsForTheHandlersResult) {
    Doubler target;
    std::atomic<long> result{0};
    std::thread worker([&] { result = target.Send(7, 5, 0); });
    ASSERT_TRUE(PumpUntil([&] { return result.load() == 10; }));
    worker.join();
}

TEST(MessageTarget, ASendAbandonedByAStoppingWorkerIsNeverHandled) {
    Doubler target;
    Event stop;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        target.Send(9, 1, 0, &stop);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Set();  // the UI thread has not run any event yet
    worker.join();
    EXPECT_TRUE(returned.load());
    testing_support::PumpFor(50);
    EXPECT_TRUE(target.handled.empty());
}

}  // namespace

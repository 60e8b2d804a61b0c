#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <memory>
#include <thread>

#include "platform/TerminationSignals.h"

namespace {

// Runs the event loop until calls reaches want or the time is up.
void ProcessEventsUntil(const int& calls, int want, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (calls < want && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(TerminationSignals, EachSignalRunsTheCallbackOnTheUiThreadUntilItsOwnerIsGone) {
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    std::thread::id callbackThread;
    termination::Install(owner.get(), [&] {
        ++calls;
        callbackThread = std::this_thread::get_id();
    });

    ::raise(SIGTERM);
    ProcessEventsUntil(calls, 1, 2000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    ::raise(SIGINT);
    ProcessEventsUntil(calls, 2, 2000);
    EXPECT_EQ(calls, 2);

    // The watcher goes with its owner: a later signal neither ends the
    // process nor reaches the callback.
    owner.reset();
    ::raise(SIGTERM);
    ProcessEventsUntil(calls, 3, 200);
    EXPECT_EQ(calls, 2);
}

}  // namespace

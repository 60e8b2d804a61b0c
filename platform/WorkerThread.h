#pragma once
// A worker thread with a manual-reset stop event and a running flag. The
// owner starts it with a procedure and a context on the UI thread and stops it
// there. Stop never kills the thread: it clears the running flag, signals the
// stop event and joins, so every blocking call inside a procedure is bounded
// (a wait with the stop event, a poll with a time-out) and looks at Running().

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Event.h"

class WorkerThread {
  public:
    using Procedure = int (*)(WorkerThread* thread);

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Returns 1 when the thread runs (also when it already ran), 0 when it
    // could not be created.
    int Start(Procedure procedure, void* context);
    void Stop();

    // Read by the procedure.
    bool Running() const { return running_.load(); }
    void* Context() const { return context_; }
    const Event& StopEvent() const { return stopEvent_; }

    // Sleeps up to ms milliseconds, waking at once when the thread is being
    // stopped. Returns whether the thread should go on.
    bool Pause(int ms) const;
    // Sleeps out what is left of restMs after sinceMs (MonotonicMs), if
    // anything: a piece of work that comes after the rest is over is
    // served without a sleep. Returns whether the thread should go on.
    bool RestFrom(std::int64_t sinceMs, int restMs) const;

  private:
    Event stopEvent_;              // set by Stop (UI thread), read by the procedure
    std::thread thread_;           // UI thread only
    std::atomic<int> running_{0};  // written by the UI thread, read by the procedure
    void* context_ = nullptr;      // written before the thread starts
};

#pragma once
// A manual-reset event: once Set, it stays signalled until Reset, and every
// waiter sees it. Workers wait on one or several events at once (a data event
// and their stop event), so all events share one process-wide lock; each
// wait has its own condition variable, listed on every event it waits on, so
// a Set wakes only the threads waiting on that event. A wait that also
// watches a file descriptor is woken through an eventfd of its thread.

#include <chrono>
#include <initializer_list>
#include <vector>

struct EventWaiter;

class Event {
  public:
    explicit Event(bool signalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until this event is signalled or timeoutMs passes (negative: no
    // limit). Returns whether it is signalled.
    bool Wait(int timeoutMs = -1) const;

    // Waits until any of the events is signalled or timeoutMs passes
    // (negative: no limit). Returns the index of the first signalled event in
    // the list, or -1 on time-out.
    static int WaitAny(std::initializer_list<const Event*> events, int timeoutMs = -1);

    // As WaitAny, and also ends when the file descriptor fd has something
    // to read (or has failed or hung up): returns kReadable then, unless
    // one of the events is signalled too. A worker that reads a socket
    // waits this way instead of polling it on a short period.
    static constexpr int kReadable = -2;
    static int WaitAnyOrReadable(std::initializer_list<const Event*> events, int fd, int timeoutMs = -1);

  private:
    // Takes the waiter off the lists of the events; under the event lock.
    static void Unlist(std::initializer_list<const Event*> events, EventWaiter* waiter);

    bool signalled_;                             // guarded by the shared event lock
    mutable std::vector<EventWaiter*> waiters_;  // guarded by the shared event lock
};

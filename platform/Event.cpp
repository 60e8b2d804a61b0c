#include "platform/Event.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

// One waiting call: lives on the waiter's stack and is listed on each of its
// events while it waits, under the event lock.
struct EventWaiter {
    std::condition_variable changed;
};

namespace {

std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}

int FirstSignalled(std::initializer_list<const Event*> events, bool (*isSet)(const Event*)) {
    int index = 0;
    for (const Event* event : events) {
        if (isSet(event)) return index;
        ++index;
    }
    return -1;
}

}  // namespace

Event::Event(bool signalled) : signalled_(signalled) {}

void Event::Set() {
    std::lock_guard<std::mutex> guard(EventLock());
    if (signalled_) return;
    signalled_ = true;
    // Under the lock: a waiter leaves its events' lists under it too, so
    // none is destroyed while it is notified.
    for (EventWaiter* waiter : waiters_) waiter->changed.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> guard(EventLock());
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> guard(EventLock());
    return signalled_;
}

bool Event::Wait(int timeoutMs) const { return WaitAny({this}, timeoutMs) == 0; }

int Event::WaitAny(std::initializer_list<const Event*> events, int timeoutMs) {
    // Called with the lock held, so a plain read of the flag is safe.
    auto isSet = [](const Event* event) { return event->signalled_; };
    std::unique_lock<std::mutex> lock(EventLock());
    int found = FirstSignalled(events, isSet);
    if (found >= 0 || timeoutMs == 0) return found;
    auto ready = [&] { return (found = FirstSignalled(events, isSet)) >= 0; };
    EventWaiter waiter;
    for (const Event* event : events) event->waiters_.push_back(&waiter);
    if (timeoutMs < 0) {
        waiter.changed.wait(lock, ready);
    } else {
        waiter.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    for (const Event* event : events) {
        auto& listed = event->waiters_;
        listed.erase(std::find(listed.begin(), listed.end(), &waiter));
    }
    return found;
}

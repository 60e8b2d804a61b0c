#include "platform/Event.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& EventChanged() {
    static std::condition_variable changed;
    return changed;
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
    {
        std::lock_guard<std::mutex> guard(EventLock());
        if (signalled_) return;
        signalled_ = true;
    }
    EventChanged().notify_all();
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
    if (timeoutMs < 0) {
        EventChanged().wait(lock, ready);
    } else {
        EventChanged().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    return found;
}

#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// One waiting call: lives on the waiter's stack and is listed on each of its
// events while it waits, under the event lock. A wait that also watches a
// file descriptor sleeps in poll, woken through wakeFd instead of changed.
struct EventWaiter {
    std::condition_variable changed;
    int wakeFd = -1;
};

namespace {

std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}

// The calling thread's eventfd for waits that also watch a descriptor,
// made at its first such wait and closed when the thread ends; -1 when the
// system gives none.
int ThreadWakeFd() {
    struct WakeFd {
        int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~WakeFd() {
            if (fd >= 0) ::close(fd);
        }
    };
    thread_local WakeFd wake;
    return wake.fd;
}

void Wake(const EventWaiter* waiter) {
    const std::uint64_t one = 1;
    // A full counter (never, at one write per Set) still leaves it readable.
    [[maybe_unused]] ssize_t written = ::write(waiter->wakeFd, &one, sizeof one);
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
    for (EventWaiter* waiter : waiters_) {
        if (waiter->wakeFd >= 0) {
            Wake(waiter);
        } else {
            waiter->changed.notify_one();
        }
    }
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
    Unlist(events, &waiter);
    return found;
}

void Event::Unlist(std::initializer_list<const Event*> events, EventWaiter* waiter) {
    for (const Event* event : events) {
        auto& listed = event->waiters_;
        listed.erase(std::find(listed.begin(), listed.end(), waiter));
    }
}

int Event::WaitAnyOrReadable(std::initializer_list<const Event*> events, int fd, int timeoutMs) {
    auto isSet = [](const Event* event) { return event->signalled_; };
    EventWaiter waiter;
    waiter.wakeFd = ThreadWakeFd();
    // Without an eventfd the caller is let back often, to read what came.
    constexpr int kWithoutWakeMs = 20;
    if (waiter.wakeFd < 0) return WaitAny(events, timeoutMs < 0 ? kWithoutWakeMs : std::min(timeoutMs, kWithoutWakeMs));
    {
        std::lock_guard<std::mutex> guard(EventLock());
        const int found = FirstSignalled(events, isSet);
        if (found >= 0) return found;
        for (const Event* event : events) event->waiters_.push_back(&waiter);
    }
    pollfd watched[2] = {{fd, POLLIN, 0}, {waiter.wakeFd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(watched, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    int found = -1;
    {
        std::lock_guard<std::mutex> guard(EventLock());
        Unlist(events, &waiter);
        found = FirstSignalled(events, isSet);
    }
    // Off every list now, so nothing writes to it after this.
    std::uint64_t count = 0;
    while (::read(waiter.wakeFd, &count, sizeof count) > 0) {
    }
    if (found >= 0) return found;
    return ready > 0 && watched[0].revents != 0 ? kReadable : -1;
}

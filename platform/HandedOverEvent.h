#pragma once
// An event that carries a payload from the thread that posts it to the
// thread of its receiver. Qt's posted-event queue already orders everything
// the poster did before the receiver takes the event, but under locks a
// thread checker cannot see; a release when the event is made (its payload
// complete) and an acquire when the payload is taken, or the event is
// destroyed unread, state the same order in a form it sees. So what is
// handed over with an event is checked like any other data, never reported
// as a race nor left out of the check.

#include <QEvent>
#include <atomic>
#include <utility>

template <typename Payload>
class HandedOverEvent : public QEvent {
  public:
    HandedOverEvent(QEvent::Type type, Payload payload) : QEvent(type), payload_(std::move(payload)) {
        posted_.store(1, std::memory_order_release);
    }
    ~HandedOverEvent() override { Take(); }

    // The payload, on the receiver's thread.
    Payload& Take() {
        (void)posted_.load(std::memory_order_acquire);
        return payload_;
    }

  private:
    Payload payload_;
    std::atomic<int> posted_{0};  // written by the poster, read by the receiver's thread
};

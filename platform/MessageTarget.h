#pragma once
// The window-message layer. Objects that the system's workers and windows
// notify derive from MessageTarget and handle OnMessage(message, wParam,
// lParam) on the UI thread, the thread that constructed them.
//
// Post queues the message and returns at once, from any thread. Send runs the
// handler and returns its result: directly when called on the UI thread, and
// from a worker by queueing it and waiting. A worker's wait also ends when its
// stop event is set; a message abandoned that way is never handled later, so a
// handler never sees a buffer that its sender has since released.

#include <cstdint>
#include <memory>

class Event;
class QObject;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

class MessageTarget {
  public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    virtual long OnMessage(unsigned message, WParam wParam, LParam lParam) = 0;

    void Post(unsigned message, WParam wParam, LParam lParam);
    // giveUp: the sending worker's stop event (null: wait for the handler).
    long Send(unsigned message, WParam wParam, LParam lParam, const Event* giveUp = nullptr);

    // Whether the calling thread is the one this target's handler runs on.
    bool OnOwnThread() const;

  private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
};

// Null-safe forms used by senders whose target may not be set yet.
inline void PostMessageTo(MessageTarget* target, unsigned message, WParam wParam, LParam lParam) {
    if (target) target->Post(message, wParam, lParam);
}
inline long SendMessageTo(MessageTarget* target, unsigned message, WParam wParam, LParam lParam,
                          const Event* giveUp = nullptr) {
    return target ? target->Send(message, wParam, lParam, giveUp) : 0;
}

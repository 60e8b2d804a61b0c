#pragma once
// Runs functions handed over from any thread on the thread that made this
// object (the UI thread for windows and sockets), from its event loop, in
// the order they were queued. Calls still waiting when it is destroyed are
// dropped with it, so an owner that holds one as a member is never called
// after its end.

#include <QObject>
#include <functional>

class QueuedCalls : public QObject {
  public:
    QueuedCalls() = default;

    // The process-wide one on the application's thread, for owners that may
    // be destroyed before their calls run (they check that themselves).
    static QueuedCalls& Application();

    // Queues fn; callable from any thread.
    void Queue(std::function<void()> fn);
    // Runs fn at once when called on this object's thread, else queues it.
    void Run(std::function<void()> fn);

  protected:
    bool event(QEvent* event) override;
};

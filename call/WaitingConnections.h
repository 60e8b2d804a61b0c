#pragma once
// The connections accepted while this side waits for calls. Up to eight
// wait at once for their CallRequest, each for 10 s from its own accept;
// the first to deliver a whole one is handed on and every other is closed.
// When all eight places are taken, the one waiting longest makes room, so
// callers that connect and say nothing can never keep a real caller out.
// UI thread only.

#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "call/WaitingCaller.h"
#include "platform/QueuedCalls.h"

class WaitingConnections {
  public:
    static constexpr std::size_t kMaxWaiting = 8;
    static constexpr int kDeadlineMs = 10000;

    // onRequest gets the winner, whose CallRequest has been read; it is
    // destroyed when onRequest returns, so take its connection over there.
    WaitingConnections(std::size_t maxPayload, std::function<void(WaitingCaller&)> onRequest);

    // Accepts one pending connection of listener.
    void Admit(AsyncSocket& listener);
    void CloseAll();
    std::size_t Count() const { return waiting_.size(); }

  private:
    // Runs after every change, from the event loop rather than inside a
    // connection's own notice: hands on the first request, or closes the
    // connections that ended or ran out of time and sets the timer for the
    // next deadline.
    void Settle();
    void QueueSettle();

    const std::size_t maxPayload_;
    std::function<void(WaitingCaller&)> onRequest_;
    std::vector<std::unique_ptr<WaitingCaller>> waiting_;  // the longest waiting first
    QTimer deadline_;
    QueuedCalls later_;
    bool settleQueued_ = false;
};

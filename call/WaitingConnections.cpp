#include "call/WaitingConnections.h"

#include <algorithm>

#include "platform/Trace.h"

WaitingConnections::WaitingConnections(std::size_t maxPayload, std::function<void(WaitingCaller&)> onRequest)
    : maxPayload_(maxPayload), onRequest_(std::move(onRequest)) {
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this] { Settle(); });
}

void WaitingConnections::Admit(AsyncSocket& listener) {
    auto caller = std::make_unique<WaitingCaller>(maxPayload_, [this] { QueueSettle(); });
    if (!caller->AcceptFrom(listener)) return;
    if (waiting_.size() >= kMaxWaiting) {
        // The longest waiting that has not made its request yet.
        auto oldest = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& c) {
            return c->CurrentState() != WaitingCaller::State::Requested;
        });
        if (oldest == waiting_.end()) return;  // a request is about to be handed on: the newcomer is closed
        waiting_.erase(oldest);
        trace::Line("control waiting connection closed: all %zu places taken", kMaxWaiting);
    }
    waiting_.push_back(std::move(caller));
    trace::Line("control connection waiting for its request (%zu)", waiting_.size());
    QueueSettle();
}

void WaitingConnections::CloseAll() {
    waiting_.clear();
    deadline_.stop();
}

void WaitingConnections::QueueSettle() {
    if (std::exchange(settleQueued_, true)) return;
    later_.Queue([this] { Settle(); });
}

void WaitingConnections::Settle() {
    settleQueued_ = false;
    auto winner = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& c) {
        return c->CurrentState() == WaitingCaller::State::Requested;
    });
    if (winner != waiting_.end()) {
        std::unique_ptr<WaitingCaller> caller = std::move(*winner);
        CloseAll();
        onRequest_(*caller);
        return;
    }
    const auto now = WaitingCaller::Clock::now();
    const auto deadline = std::chrono::milliseconds(kDeadlineMs);
    auto done = [&](const std::unique_ptr<WaitingCaller>& c) {
        return c->CurrentState() == WaitingCaller::State::Gone || now - c->AcceptedAt() >= deadline;
    };
    std::size_t before = waiting_.size();
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), done), waiting_.end());
    if (waiting_.size() != before) trace::Line("control waiting connections closed: %zu", before - waiting_.size());
    if (waiting_.empty()) {
        deadline_.stop();
        return;
    }
    // The longest waiting is the first, and its deadline the nearest.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(waiting_.front()->AcceptedAt() + deadline - now);
    deadline_.start(std::max<int>(1, static_cast<int>(left.count())));
}

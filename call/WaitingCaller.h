#pragma once
// One connection accepted while this side waits for calls, read on the UI
// thread until it has sent a whole CallRequest (a digit and a name at
// least) or has ended. Messages before the request are passed over; a
// message too long to take ends it. Each change of state is told once.

#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/AsyncSocket.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketBuffer.h"

class WaitingCaller : public AsyncSocket {
  public:
    enum class State { Waiting, Requested, Gone };
    using Clock = std::chrono::steady_clock;

    // maxPayload: the longest message taken, in bytes. changed runs when the
    // state leaves Waiting.
    WaitingCaller(std::size_t maxPayload, std::function<void()> changed);

    // Accepts the next pending connection of listener and reads what it has
    // sent already; false when there was none.
    bool AcceptFrom(AsyncSocket& listener);
    State CurrentState() const { return state_; }
    Clock::time_point AcceptedAt() const { return acceptedAt_; }
    // The CallRequest once Requested; it lies in this object.
    void WrapRequest(PacketBuffer& request) const;

  protected:
    void OnReadable() override;

  private:
    void Finish(State state);

    MessageAssembler assembler_;
    State state_ = State::Waiting;
    Clock::time_point acceptedAt_;
    std::function<void()> changed_;
};

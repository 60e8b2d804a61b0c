#include "call/WaitingCaller.h"

#include "platform/Trace.h"
#include "wire/PacketHeader.h"

WaitingCaller::WaitingCaller(std::size_t maxPayload, std::function<void()> changed)
    : assembler_(maxPayload), changed_(std::move(changed)) {
    assembler_.Allocate();
}

bool WaitingCaller::AcceptFrom(AsyncSocket& listener) {
    if (!listener.Accept(*this)) return false;
    acceptedAt_ = Clock::now();
    WatchReadable(true);
    OnReadable();
    return true;
}

void WaitingCaller::WrapRequest(PacketBuffer& request) const { request.Wrap(assembler_.Header(), assembler_.Payload()); }

// One message at most per notice, so a connection that never stops sending
// leaves the others their turn.
void WaitingCaller::OnReadable() {
    if (state_ != State::Waiting) return;
    // Looked at before the read: what the peer sent before it closed has
    // all arrived by then, so a request followed by the end still counts.
    bool peerGone = PeerGone();
    MessageAssembler::Progress progress = assembler_.ReadFrom(*this);
    if (progress == MessageAssembler::Progress::Whole) {
        PacketHeader header = assembler_.Header();
        if (header.type == msg::kCallRequest && header.length > 0) {
            Finish(State::Requested);
            return;
        }
        trace::Line("control received 0x%04x %u before a request: passed over", header.type, header.length);
        assembler_.Restart();
        return;
    }
    if (progress == MessageAssembler::Progress::Oversized || peerGone) Finish(State::Gone);
}

void WaitingCaller::Finish(State state) {
    state_ = state;
    WatchReadable(false);
    changed_();
}

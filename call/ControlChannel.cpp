#include "call/ControlChannel.h"

#include <cerrno>

#include "platform/MessageTarget.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "wire/PacketHeader.h"
#include "wire/StreamIo.h"

namespace {
// Room for every waiting caller and more arriving at once: a connection
// the system refuses for want of room tries again only a second later.
constexpr int kListenBacklog = 32;
// Probes a second apart while the connection is idle: each answer is a
// sign of the peer for the call manager, which ends a call after 30 s
// without any. The kernel gives a connection up only after a minute, so it
// never ends a call that sits out an outage.
constexpr int kKeepAliveIdleSeconds = 1;
constexpr int kKeepAliveIntervalSeconds = 1;
constexpr int kKeepAliveProbes = 60;
}  // namespace

ControlChannel::ControlChannel(ControlMessageHandler* handler) : handler_(handler) { assembler_.Allocate(); }

ControlChannel::~ControlChannel() { Close(); }

void ControlChannel::PostCode(int code, int error) { PostMessageTo(owner_, wm::kControlEvent, code, error); }

int ControlChannel::Connect(const std::string& address, MessageTarget* owner) {
    if (connected_.load() || listening_) return 0;
    owner_ = owner;
    if (!Create(Kind::Stream)) {
        int error = errno;
        trace::Line("control connect failed: socket (%s)", ErrorText(error).c_str());
        PostCode(wm::kSocketCreateFailed, error);
        return 0;
    }
    if (AsyncSocket::Connect(address, port::kControl)) return 1;
    Close();
    PostCode(wm::kOutgoingFailed);
    return 0;
}

int ControlChannel::Listen(MessageTarget* owner) {
    // The window only stops waiting for calls when listening fails, so the
    // trace says why.
    if (connected_.load()) {
        trace::Line("control listen refused: connected");
        return 0;
    }
    if (listening_) return 1;
    owner_ = owner;
    if (!Create(Kind::Stream, port::kControl)) {
        int error = errno;
        trace::Line("control listen failed: socket (%s)", ErrorText(error).c_str());
        PostCode(wm::kSocketCreateFailed, error);
        return 0;
    }
    if (!AsyncSocket::Listen(kListenBacklog)) {
        int error = errno;
        trace::Line("control listen failed: listen (%s)", ErrorText(error).c_str());
        Close();
        PostCode(wm::kListenFailed, error);
        return 0;
    }
    listening_ = 1;
    trace::Line("control listening");
    return 1;
}

void ControlChannel::OnConnect(int error) {
    if (error != 0) {
        PostCode(wm::kOutgoingFailed);
        return;
    }
    connected_.store(1);
    PostCode(wm::kOutgoingConnected);
    BeginReceiving();
}

void ControlChannel::OnAccept(int error) {
    if (error != 0) {
        PostCode(wm::kListenFailed, error);
        return;
    }
    waiting_.Admit(*this);
}

void ControlChannel::TakeCaller(WaitingCaller& caller) {
    PacketBuffer request;
    caller.WrapRequest(request);
    TakeOver(caller);  // closes the listening socket
    listening_ = 0;
    connected_.store(1);
    PostCode(wm::kIncomingAccepted);
    BeginReceiving(&request);
}

void ControlChannel::BeginReceiving(const PacketBuffer* first) {
    ++connectionNumber_;
    EnableKeepAlive(kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, kKeepAliveProbes);
    assembler_.Restart();
    if (first) Deliver(*first);  // before the thread, so it stays first
    receiveThread_.Start(&ControlChannel::ReceiveProcedure, this);
}

void ControlChannel::OnClose(int /*error*/) { PostCode(wm::kPeerClosed); }

void ControlChannel::Close() {
    if (connected_.load()) {
        connected_.store(0);
        receiveThread_.Stop();
        ++connectionNumber_;
    }
    listening_ = 0;
    waiting_.CloseAll();
    AsyncSocket::Close();
}

int ControlChannel::SendPacket(std::uint32_t type, const void* data, std::uint32_t count) {
    if (!connected_.load()) return 0;
    unsigned char header[kPacketHeaderSize];
    PacketHeader{count, type, 0}.Encode(header);
    auto send = [this](const void* bytes, std::size_t n) { return Send(bytes, n); };
    if (!stream::SendAll(send, header, sizeof header)) return 0;
    if (count > 0 && !stream::SendAll(send, data, count)) return 0;
    trace::Line("control sent 0x%04x %u", type, count);
    return 1;
}

int ControlChannel::ReceiveProcedure(WorkerThread* thread) {
    auto* self = static_cast<ControlChannel*>(thread->Context());
    while (thread->Running()) {
        // Looked at before the read: what the peer sent before it closed has
        // all arrived by then, so its last messages (a HangUp) are read first.
        bool peerGone = self->PeerGone();
        MessageAssembler::Progress progress = self->assembler_.ReadFrom(*self);
        if (progress == MessageAssembler::Progress::Whole) {
            self->HandOn();
            continue;
        }
        if (progress == MessageAssembler::Progress::Oversized || peerGone) {
            // Nothing more can be read from this connection: end it as if
            // the peer had closed it, and wait to be stopped.
            self->ShutDownAndNotifyClosed();
            thread->StopEvent().Wait();
            break;
        }
        // Until the peer sends more or closes, or the thread is stopped.
        Event::WaitAnyOrReadable({&thread->StopEvent()}, self->Handle());
    }
    return 0;
}

void ControlChannel::HandOn() {
    PacketBuffer message;
    message.Wrap(assembler_.Header(), assembler_.Payload());
    Deliver(message);
    assembler_.Restart();
}

void ControlChannel::Deliver(const PacketBuffer& message) {
    trace::Line("control received 0x%04x %u", message.type, message.length);
    handler_->OnControlMessage(message);
}

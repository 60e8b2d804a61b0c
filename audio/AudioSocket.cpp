#include "audio/AudioSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/AudioChannel.h"
#include "audio/ThreadPriority.h"
#include "audio/TickCount.h"
#include "platform/MonotonicClock.h"
#include "platform/Trace.h"

namespace {
constexpr int kRetryMs = 20;  // pause before sending again into a full socket
// Silence of the heard port after which any of the peer's ports may take
// over: far above a voice delivery's 120 ms and any jitter.
constexpr std::uint32_t kSilentPortMs = 2000;
}  // namespace

using namespace voicesocket;

AudioSocket::AudioSocket(AudioChannel* channel) : channel_(channel) { received_.Allocate(kConstructionPayload); }

AudioSocket::~AudioSocket() { Close(); }

void AudioSocket::SetNotify(MessageTarget* window, unsigned message) {
    notifyMessage_.store(message);
    notifyWindow_.store(window);
}

void AudioSocket::Post(int code) {
    PostMessageTo(notifyWindow_.load(), notifyMessage_.load(), static_cast<WParam>(code), 0);
}

void AudioSocket::Send(int code, LParam value, const Event* giveUp) {
    SendMessageTo(notifyWindow_.load(), notifyMessage_.load(), static_cast<WParam>(code), value, giveUp);
}

bool AudioSocket::Connect(const std::string& address, int port, const AudioSocket* through) {
    if (open_.load()) return true;
    receivingRole_ = false;
    peerAddress_ = address;
    peerPort_ = port;
    bool shared = through && through->open_.load() && through->receivingRole_ && through->peerAddress_ == address &&
                  through->peerPort_ == port && socket_.ShareHandleOf(through->socket_);
    if (!shared && !socket_.Create(AsyncSocket::Kind::Datagram, 0)) return false;
    socket_.SetTrafficClass(kDscp);
    // A shared socket stays unconnected: connected, it would hear the peer's
    // receiving port only.
    if (!shared && !socket_.Connect(address, static_cast<std::uint16_t>(port))) {
        socket_.Close();
        Post(kConnectFailed);
        return false;
    }
    open_.store(true);
    Post(kConnected);
    received_.Allocate(kOpenPayload);
    return true;
}

bool AudioSocket::Bind(int port) {
    if (open_.load()) return false;
    receivingRole_ = true;
    if (!socket_.Create(AsyncSocket::Kind::Datagram, static_cast<std::uint16_t>(port))) {
        Post(kBindFailed);
        return false;
    }
    socket_.SetTrafficClass(kDscp);
    heardPort_ = 0;
    HearOnly(0);
    open_.store(true);
    Send(kBound, 0);  // synchronously, so the player is open before any datagram is read
    received_.Allocate(kOpenPayload);
    receiveThread_.Start(&AudioSocket::ReceiveProcedure, this);
    return true;
}

void AudioSocket::Close() {
    if (open_.load()) {
        receiveThread_.Stop();
        if (receivingRole_) {
            Send(kReceiverClosed, 0);
            receivingRole_ = false;
        } else {
            Send(kSenderClosed, 0);
        }
        open_.store(false);
        received_.Release();
    }
    socket_.Close();
}

bool AudioSocket::ReadPacket() { return ReadOne() == Arrival::Message; }

AudioSocket::Arrival AudioSocket::ReadOne() {
    if (!open_.load()) return Arrival::None;
    // One read takes the whole datagram, so a malformed one is consumed with
    // it and can never stall the socket.
    std::string from;
    std::uint16_t fromPort = 0;
    long size = socket_.ReceiveFrom(receiveBuffer_, sizeof receiveBuffer_, &from, &fromPort);
    if (size < 0) return Arrival::None;
    // Not the call's peer: the socket filter drops these, but not those that
    // arrived before it was set or changed.
    if (from != peerAddress_ || (heardPort_ != 0 && fromPort != heardPort_)) return Arrival::Discarded;
    if (size > static_cast<long>(kDatagramBytes) || size < static_cast<long>(kPacketHeaderSize)) {
        return Arrival::Discarded;
    }
    PacketHeader header = PacketHeader::Decode(receiveBuffer_);
    if (header.length > kMaxPayload || static_cast<std::uint32_t>(size) < kPacketHeaderSize + header.length) {
        return Arrival::Discarded;
    }
    received_.length = header.length;
    received_.type = header.type;
    received_.stamp = header.stamp;
    if (header.length > 0) std::memcpy(received_.payload, receiveBuffer_ + kPacketHeaderSize, header.length);
    if (header.type == msg::kVoiceFrame || header.type == msg::kVoiceStart) {
        if (heardPort_ == 0) HearOnly(fromPort);
        lastHeardTick_ = TickCount();
    }
    return Arrival::Message;
}

void AudioSocket::HearOnly(std::uint16_t port) {
    heardPort_ = port;
    lastHeardTick_ = TickCount();
    // Without the filter the userspace check above still holds, only a
    // flood then takes room in the socket.
    if (!socket_.AcceptOnlyFrom(peerAddress_, port)) {
        trace::Line("voice filter not set (%s)", AsyncSocket::ErrorText(errno).c_str());
    }
}

int AudioSocket::ForgetSilentPort() {
    if (heardPort_ == 0) return -1;
    const std::uint32_t silentMs = TickCount() - lastHeardTick_;
    if (silentMs <= kSilentPortMs) return static_cast<int>(kSilentPortMs - silentMs) + 1;
    HearOnly(0);
    return -1;
}

void AudioSocket::HandleReceived(const WorkerThread* thread) {
    lastHeardMs_.store(MonotonicMs());  // any message of the peer shows the line carries
    if (received_.type == msg::kVoiceFrame && received_.length > 0) {
        channel_->PlayReceived(received_.stamp, received_.payload, received_.length);
    } else if (received_.type == msg::kVoiceStart) {
        Send(kVoiceStartArrived, reinterpret_cast<LParam>(received_.payload), &thread->StopEvent());
    }
}

int AudioSocket::ReceiveProcedure(WorkerThread* thread) {
    auto* self = static_cast<AudioSocket*>(thread->Context());
    RaiseCurrentThreadPriority();
    while (thread->Running()) {
        // Everything waiting, so a stranger's datagrams never make the
        // peer's wait for a later pass.
        for (int taken = 0; taken < kMaxPerPass && thread->Running(); ++taken) {
            Arrival arrival = self->ReadOne();
            if (arrival == Arrival::None) break;
            if (arrival == Arrival::Message) self->HandleReceived(thread);
        }
        // Until the next datagram comes, the heard port falls silent, the
        // player's start is due, or the stop (-1: no time limit).
        auto sooner = [](int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
        const int waitMs = sooner(self->ForgetSilentPort(), self->channel_->FeedPlayer());
        Event::WaitAnyOrReadable({&thread->StopEvent()}, self->socket_.Handle(), waitMs);
    }
    return 0;
}

bool AudioSocket::SendPacket(std::uint32_t type, const void* data, std::uint32_t length, const Event& stop) {
    if (!open_.load() || length == 0 || length > kMaxPayload) return false;
    PacketHeader header;
    header.length = length;
    header.type = type;
    header.stamp = TickCount();
    header.Encode(sendBuffer_);
    std::memcpy(sendBuffer_ + kPacketHeaderSize, data, length);
    return SendAll(sendBuffer_, static_cast<long>(length + kPacketHeaderSize), stop);
}

bool AudioSocket::SendAll(const unsigned char* bytes, long length, const Event& stop) {
    if (!bytes || length <= 0) return false;
    // A datagram goes out whole or not at all; only a full socket is waited for.
    for (;;) {
        long sent = socket_.SendTo(bytes, static_cast<std::size_t>(length), peerAddress_,
                                   static_cast<std::uint16_t>(peerPort_));
        if (sent == length) return true;
        if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)) return false;
        if (stop.Wait(kRetryMs)) return false;
    }
}

#include "video/VideoSocket.h"

#include <QTimer>
#include <cerrno>

#include "platform/MessageTarget.h"
#include "platform/MonotonicClock.h"
#include "platform/Trace.h"
#include "wire/PacketHeader.h"

VideoSocket::VideoSocket() : retryTimer_(std::make_unique<QTimer>()) {
    retryTimer_->setSingleShot(true);
    QObject::connect(retryTimer_.get(), &QTimer::timeout, [this] { OnRetryTimer(); });
}

VideoSocket::~VideoSocket() { Close(); }

void VideoSocket::SetNotify(MessageTarget* window, unsigned message) {
    notify_.store(window);
    notifyMessage_.store(message);
}

void VideoSocket::PostCode(int code) { PostMessageTo(notify_.load(), notifyMessage_.load(), code, 0); }

void VideoSocket::SendCode(int code) { SendMessageTo(notify_.load(), notifyMessage_.load(), code, 0); }

int VideoSocket::ConnectTo(const std::string& address, int port) {
    if (connected_.load()) return 1;
    if (listening_) Close();
    retryTimer_->stop();
    connectHost_ = address;
    connectPort_ = static_cast<std::uint16_t>(port);
    attemptsLeft_ = kConnectAttempts;
    return StartAttempt();
}

int VideoSocket::Reconnect() {
    CloseConnection();
    return ConnectTo(connectHost_, connectPort_);
}

// One connection attempt on a fresh socket (a socket whose connect failed
// cannot be used again). Its outcome arrives in OnConnect, or at once when
// the attempt cannot even start.
int VideoSocket::StartAttempt() {
    if (!Create(Kind::Stream)) {
        attemptsLeft_ = 0;
        return 0;
    }
    SetTrafficClass(kDscp);
    --attemptsLeft_;
    if (Connect(connectHost_, connectPort_)) {
        AttemptStarted();
    } else {
        AttemptFailed();
    }
    return 1;
}

// An attempt without an answer within the retry delay counts as failed: its
// SYN was lost, and the kernel would wait seconds before sending it again.
void VideoSocket::AttemptStarted() { retryTimer_->start(kRetryDelayMs); }

// The next attempt, or giving up, happens on the retry timer: the UI thread
// goes on while the peer gets its second and third chance, and the failed
// socket is never released inside its own connect notification.
void VideoSocket::AttemptFailed() { retryTimer_->start(attemptsLeft_ > 0 ? kRetryDelayMs : 0); }

void VideoSocket::OnRetryTimer() {
    if (connected_.load()) return;
    if (attemptsLeft_ > 0) {
        if (!StartAttempt()) GiveUp();
        return;
    }
    GiveUp();
}

void VideoSocket::GiveUp() {
    trace::Line("video connect to %s:%u failed", connectHost_.c_str(), unsigned(connectPort_));
    Close();
    PostCode(videosocket::kConnectFailed);
}

void VideoSocket::OnConnect(int error) {
    if (error != 0) {
        AttemptFailed();
        return;
    }
    attemptsLeft_ = 0;
    retryTimer_->stop();
    SetBufferSize(true, kBufferBytes);
    // The sender sizes its own writes (a tick's worth, or a whole frame on
    // a slow line). Nagle's rule would hold a frame back until the one
    // before it is acknowledged: a round trip more, and on a line shared
    // with the peer's pictures the acknowledgement queues behind those.
    SetNoDelay();
    ended_.store(false);
    lastHeardMs_.store(MonotonicMs());
    connected_.store(1);
    SendCode(videosocket::kConnected);
}

int VideoSocket::ListenOn(int port) {
    if (connected_.load()) return 0;
    if (listening_) return 1;
    listenPort_ = port;
    if (!listener_.Create(Kind::Stream, static_cast<std::uint16_t>(port))) return 0;
    listener_.SetTrafficClass(kDscp);
    if (!listener_.Listen(kListenBacklog)) {
        Close();
        PostCode(videosocket::kListenFailed);
        return 0;
    }
    listening_ = 1;
    return 1;
}

void VideoSocket::OnAccept(int error) {
    if (error != 0) {
        PostCode(videosocket::kListenFailed);
        return;
    }
    AsyncSocket accepted;
    if (!listener_.Accept(accepted)) return;  // nothing was pending after all: keep listening
    std::string from = accepted.PeerAddress();
    if (allowedPeer_.empty() || from != allowedPeer_) {
        trace::Line("video connection from %s refused", from.c_str());
        return;  // `accepted` closes it; the listening socket stays
    }
    if (connected_.load()) trace::Line("video connection replaced by the peer's new one");
    CloseConnection();
    TakeOver(accepted);
    SetBufferSize(false, kBufferBytes);
    connected_.store(1);
    lastHeardMs_.store(MonotonicMs());
    SendCode(videosocket::kAccepted);
    assembler_.Allocate();
    receiveThread_.Start(&VideoSocket::ReceiveProcedure, this);
}

// The accepted connection has ended (raised by the receive thread while it
// is still the open one); the port still listens for the peer's next one.
void VideoSocket::OnClose(int /*error*/) {
    trace::Line("video connection ended: listening again");
    CloseConnection();
}

void VideoSocket::CloseConnection() {
    if (connected_.load()) {
        receiveThread_.Stop();
        connected_.store(0);
    }
    assembler_.Release();
    AsyncSocket::Close();
}

void VideoSocket::Close() {
    retryTimer_->stop();
    attemptsLeft_ = 0;
    CloseConnection();
    listener_.Close();
    listening_ = 0;
}

int VideoSocket::SendAll(const void* data, long length, const WorkerThread* keepGoing) {
    if (!connected_.load() || !data || length < 1) return 0;
    const auto* next = static_cast<const unsigned char*>(data);
    long left = length;
    for (;;) {
        long sent = Send(next, static_cast<std::size_t>(left));
        if (sent > 0) {
            next += sent;
            left -= sent;
            if (left == 0) return 1;
        } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            ended_.store(true);  // reset or closed: retrying cannot help
            return 0;
        }
        if (!keepGoing || !keepGoing->Pause(kSendRetryMs)) return 0;
    }
}

// Each pass reads until nothing more is waiting and hands on every whole
// message as soon as it is complete, so a burst of messages costs one pass,
// not one pass each, and the newest picture is decoded without waiting for
// the next pass. Then the thread waits for more bytes; passes stay at least
// the poll period apart, so the segments of a burst are read in one pass,
// and a connection with nothing to read does not wake the thread.
int VideoSocket::ReceiveProcedure(WorkerThread* thread) {
    auto* self = static_cast<VideoSocket*>(thread->Context());
    while (thread->Running()) {
        const std::int64_t passMs = MonotonicMs();
        if (!self->ReceiveWaiting(thread)) {
            // The stream cannot be followed any further: end the
            // connection, so the sender notices, listen again (on the UI
            // thread) and wait to be stopped.
            self->ShutDownAndNotifyClosed();
            thread->StopEvent().Wait();
            break;
        }
        Event::WaitAnyOrReadable({&thread->StopEvent()}, self->Handle());
        thread->RestFrom(passMs, kPollMs);
    }
    return 0;
}

bool VideoSocket::ReceiveWaiting(WorkerThread* thread) {
    while (thread->Running()) {
        MessageAssembler::Room room = assembler_.NextRoom();
        long got = room.count ? Receive(room.at, room.count) : 0;
        // Acknowledge at once: the sender measures the line by what is
        // acknowledged, and a sender that holds short writes back until
        // what went before is acknowledged (Nagle's rule) waits for it.
        if (got > 0) {
            SetQuickAck();
            lastHeardMs_.store(MonotonicMs());
        }
        MessageAssembler::Progress progress = assembler_.Advance(got > 0 ? std::size_t(got) : 0);
        if (progress == MessageAssembler::Progress::Oversized) {
            trace::Line("video message of %u bytes refused", assembler_.Header().length);
            return false;
        }
        if (progress == MessageAssembler::Progress::Whole) {
            Dispatch(thread);
            assembler_.Restart();
            continue;
        }
        if (got == 0 && room.count > 0) return false;                          // the peer closed the connection
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // the connection failed
        if (got <= 0) break;                                                   // nothing more is waiting
    }
    return true;
}

void VideoSocket::Dispatch(WorkerThread* thread) {
    PacketHeader header = assembler_.Header();
    if (header.type == msg::kVideoFormat) {
        if (header.length < kFormatSize) return;  // too short to describe a stream
        SendMessageTo(notify_.load(), notifyMessage_.load(), videosocket::kFormatArrived,
                      reinterpret_cast<LParam>(assembler_.Payload()), &thread->StopEvent());
    } else if (header.type == msg::kVideoFrame) {
        if (VideoFrameHandler* handler = frameHandler_.load())
            handler->DeliverFrame(assembler_.Payload(), header.length);
    }
}

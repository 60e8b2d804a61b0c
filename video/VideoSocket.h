#pragma once
// One end of a video TCP connection (port 6110). The video channel owns an
// outgoing one, which connects to the peer and sends the queued chunks of
// the own video, and an incoming one, which listens, accepts the peer's
// connection and runs a receive thread that reassembles the peer's
// messages (12-byte header, then the payload; see MessageAssembler).
//
// Events go to the notification window as the notification message (the
// main window and kVideoSocket), with these codes in wParam:
//   1       outgoing connection established (sent)
//   2       outgoing connection failed, after three attempts 1 s apart (posted)
//   3       incoming connection accepted (sent)
//   4       listening or accepting failed (posted)
//   0x100F  a format message arrived; lParam is the address of its 16-byte
//           payload, valid only until the handler returns (sent from the
//           receive thread, given up when the thread is being stopped)
// Frame messages (0x1010) go to the frame handler on the receive thread.
//
// Only a connection from the allowed peer address (the call's peer) is
// accepted; any other is closed at once and listening goes on, so nobody
// but the peer can put pictures into a call. A message longer than the
// receive buffer ends the connection: it is shut down and no more is read.
// The port stays open while a connection is up: the peer reconnects when
// its connection ended or stalled (after an outage a stalled connection's
// retransmissions have backed off for many seconds), and its new
// connection replaces the old one.
//
// An outgoing connection attempt that is refused, or that has no answer
// within a second (its SYN lost), is followed by the next one a second
// later; after the third, code 2. Video is marked AF41 (DSCP 34).
//
// Threads: ConnectTo, ListenOn, Close and the notifications run on the UI
// thread; SendAll runs on the channel's sender thread; the receive thread
// is the only reader of the connection.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/AsyncSocket.h"
#include "platform/WorkerThread.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketHeader.h"

class MessageTarget;
class QTimer;

class VideoFrameHandler {
  public:
    virtual ~VideoFrameHandler() = default;
    // Video receive thread; the payload is valid until the call returns.
    virtual void DeliverFrame(const unsigned char* payload, std::uint32_t length) = 0;
};

namespace videosocket {
constexpr int kConnected = 1;
constexpr int kConnectFailed = 2;
constexpr int kAccepted = 3;
constexpr int kListenFailed = 4;
// Raised by the video channel's sender thread (posted): the outgoing
// connection was closed or reset by the peer, or it drains nothing.
constexpr int kSendEnded = 5;
constexpr int kSendStalled = 6;
constexpr int kFormatArrived = 0x100F;
}  // namespace videosocket

class VideoSocket : public AsyncSocket {
  public:
    static constexpr int kConnectAttempts = 3;
    static constexpr int kRetryDelayMs = 1000;
    static constexpr int kBufferBytes = 64000;  // platform send and receive buffers
    static constexpr int kPollMs = 20;          // receive thread: passes at least this far apart
    static constexpr int kSendRetryMs = 10;
    static constexpr int kListenBacklog = 5;
    static constexpr int kDscp = 34;  // AF41: interactive video
    static constexpr std::uint32_t kFormatSize = 16;
    // The longest payload taken: 262,144 bytes with the header.
    static constexpr std::size_t kMaxPayload = 262144 - kPacketHeaderSize;

    VideoSocket();
    ~VideoSocket() override;

    void SetNotify(MessageTarget* window, unsigned message);
    void SetFrameHandler(VideoFrameHandler* handler) { frameHandler_.store(handler); }
    // The only address an incoming connection is accepted from; empty
    // refuses every connection.
    void SetAllowedPeer(const std::string& address) { allowedPeer_ = address; }

    // 1 while the connection is under way (its outcome comes as code 1 or
    // 2) or already up; 0 when no socket can be made.
    int ConnectTo(const std::string& address, int port);
    // Drops the outgoing connection and connects to the same peer again,
    // with the attempts of ConnectTo.
    int Reconnect();
    // 1 when listening (or already listening); 0 on failure or when connected.
    int ListenOn(int port);
    // 1 when all bytes went out. While keepGoing runs, a send that does not
    // finish is retried every 10 ms; without it there is one try. A
    // connection that failed or was closed by the peer is not retried: 0,
    // and Ended() says so.
    int SendAll(const void* data, long length, const WorkerThread* keepGoing);
    void Close() override;

    int IsConnected() const { return connected_.load(); }
    int IsListening() const { return listening_; }
    // The outgoing connection can carry nothing more (sender thread).
    bool Ended() const { return ended_.load() || PeerGone(); }
    // When the peer was last heard on this connection (MonotonicMs): a byte
    // that arrived, or, for the outgoing one, bytes it acknowledged.
    std::int64_t LastHeardMs() const { return lastHeardMs_.load(); }
    void MarkHeard(std::int64_t nowMs) { lastHeardMs_.store(nowMs); }

  protected:
    void OnConnect(int error) override;
    void OnAccept(int error) override;
    void OnClose(int error) override;

  private:
    // The listening socket of the incoming side, open beside the connection.
    class Listener : public AsyncSocket {
      public:
        explicit Listener(VideoSocket& owner) : owner_(owner) {}

      protected:
        void OnAccept(int error) override { owner_.OnAccept(error); }

      private:
        VideoSocket& owner_;
    };

    static int ReceiveProcedure(WorkerThread* thread);
    void CloseConnection();
    void AttemptStarted();
    // Reads and hands on every whole message waiting; false when a message
    // too long for the buffer was announced.
    // False once the connection cannot be read any further.
    bool ReceiveWaiting(WorkerThread* thread);
    int StartAttempt();
    void AttemptFailed();
    void OnRetryTimer();
    void GiveUp();
    void Dispatch(WorkerThread* thread);
    void PostCode(int code);
    void SendCode(int code);

    std::atomic<int> connected_{0};                // written on the UI thread, read by the sender and receive threads
    std::atomic<bool> ended_{false};               // set by the sender thread, cleared on the UI thread with a new connection
    std::atomic<std::int64_t> lastHeardMs_{0};     // written by the receive or sender thread, read on the UI thread
    int listening_ = 0;                            // UI thread
    int listenPort_ = 0;                           // UI thread: the port of the last ListenOn
    std::atomic<MessageTarget*> notify_{nullptr};  // written on the UI thread between calls, read by the receive thread
    std::atomic<unsigned> notifyMessage_{0};       // same
    std::atomic<VideoFrameHandler*> frameHandler_{nullptr};  // same
    std::string allowedPeer_;                                // UI thread
    std::string connectHost_;                                // UI thread: the peer of the pending connection
    std::uint16_t connectPort_ = 0;                          // UI thread
    int attemptsLeft_ = 0;                                   // UI thread
    std::unique_ptr<QTimer> retryTimer_;                     // UI thread: next attempt, or an attempt's answer time
    Listener listener_{*this};                               // UI thread
    // Allocated on accept, then the receive thread's until Close.
    MessageAssembler assembler_{kMaxPayload};
    WorkerThread receiveThread_;
};

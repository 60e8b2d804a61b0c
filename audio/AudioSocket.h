#pragma once
// One voice datagram socket of a call, in one of two roles. The sending role
// (Connect) sends each recorded delivery as one VoiceFrame datagram to the
// peer's voice port. The receiving role (Bind) runs the receiving thread:
// each pass (as soon as a datagram arrives, when the channel's player is
// due to start, when the heard port falls silent) takes all the datagrams
// waiting, hands the voice to the channel's playback buffer and lets the
// channel start its player.
//
// Only the call's peer is heard: a datagram counts only when it comes from
// the peer's address. The peer may send from any port of its own: its first
// well-formed voice message fixes the port, and from then on only that port
// is heard, until it has been silent for a while (a peer that reopens its
// sender on a new port is heard again). Both rules are handed to the system
// as a socket filter, so it drops everyone else's datagrams before they
// take room in the socket, and a flood of them cannot push the peer's voice
// out. A sender of the same call sends through the receiving socket (the
// same port), so the peer sees it at this side's voice port; it names the
// peer's port with each datagram, so the socket stays open to any of the
// peer's ports.
//
// Voice datagrams carry exactly one message: the 12-byte header (length,
// type, stamp, little-endian), then `length` payload bytes, at most 4,096
// bytes in all. The stamp is the sender's millisecond tick count:
//   0x1016 VoiceFrame  whole 65-byte GSM 06.10 blocks, normally 195 bytes
//   0x1015 VoiceStart  any payload; reported as code 9, never sent here
//
// Notifications go to the notify window with the notify message number:
// 1 connected, 2 connect failed (posted by Connect); 3 bound (sent), 4 bind
// failed (posted) by Bind; 8 receiver closed and 10 sender closed (sent by
// Close); 9 VoiceStart arrived (sent by the receiving thread, value = the
// payload's address). Nothing is raised while the notify window is null.
//
// Everything but the receiving thread and SendPacket (the channel's sending
// thread) runs on the UI thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/AsyncSocket.h"
#include "platform/MessageTarget.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "wire/PacketBuffer.h"
#include "wire/PacketHeader.h"

class AudioChannel;

// Codes the voice sockets report to their notify window (wParam). The
// channel acts on 1 and 3 and forwards the rest to the main window, which
// takes 8, 9 and 10 as its voice notices.
namespace voicesocket {
constexpr int kConnected = 1;
constexpr int kConnectFailed = 2;
constexpr int kBound = 3;
constexpr int kBindFailed = 4;
constexpr int kReceiverClosed = wm::kOwnMediaStopped;
constexpr int kVoiceStartArrived = wm::kPeerMediaShown;
constexpr int kSenderClosed = wm::kPeerMediaHidden;
}  // namespace voicesocket

class AudioSocket {
  public:
    static constexpr std::size_t kDatagramBytes = 4096;  // header included
    static constexpr std::uint32_t kMaxPayload = kDatagramBytes - kPacketHeaderSize;
    static constexpr int kDscp = 46;  // EF: voice goes ahead of pictures where routers honour it

    explicit AudioSocket(AudioChannel* channel);
    ~AudioSocket();
    AudioSocket(const AudioSocket&) = delete;
    AudioSocket& operator=(const AudioSocket&) = delete;

    void SetNotify(MessageTarget* window, unsigned message);
    // The peer: the only address whose datagrams the receiving role accepts,
    // and the port that a sender sharing the receiving socket sends to; set
    // before Bind.
    void SetPeer(const std::string& address, int port) {
        peerAddress_ = address;
        peerPort_ = port;
    }

    // Sends through `through` when that is an open receiving socket of the
    // same peer, else through a socket of its own on any local port.
    bool Connect(const std::string& address, int port, const AudioSocket* through = nullptr);
    bool Bind(int port);
    void Close();
    bool IsOpen() const { return open_.load(); }
    std::uint16_t LocalPort() const { return socket_.LocalPort(); }  // 0 when closed

    // Takes one datagram off the socket without waiting; true when it was a
    // well-formed message from the peer, now in Received().
    bool ReadPacket();
    const PacketBuffer& Received() const { return received_; }
    // When the last well-formed message from the peer arrived (MonotonicMs; 0: none yet).
    std::int64_t LastHeardMs() const { return lastHeardMs_.load(); }
    // Sends one message with the current tick count as its stamp. A pause
    // while the socket is full ends, and the message is dropped, when `stop`
    // (the sending thread's stop event) is set.
    bool SendPacket(std::uint32_t type, const void* data, std::uint32_t length, const Event& stop);

  private:
    static constexpr int kConstructionPayload = 1024;
    static constexpr int kOpenPayload = 65535;

    // Datagrams one pass takes at most: more than the socket can hold.
    static constexpr int kMaxPerPass = 4096;
    enum class Arrival { None, Discarded, Message };

    static int ReceiveProcedure(WorkerThread* thread);
    Arrival ReadOne();
    // Hears only `port` of the peer from now on (0: any of its ports).
    void HearOnly(std::uint16_t port);
    // Opens the socket to all the peer's ports again once the heard one has
    // been silent long enough. Returns the milliseconds until the heard one
    // will have been, -1 while every port is heard.
    int ForgetSilentPort();
    bool SendAll(const unsigned char* bytes, long length, const Event& stop);
    void HandleReceived(const WorkerThread* thread);
    void Post(int code);
    void Send(int code, LParam value, const Event* giveUp = nullptr);

    AudioChannel* const channel_;
    AsyncSocket socket_;
    std::atomic<bool> open_{false};                      // written on the UI thread; read by the threads
    bool receivingRole_ = false;                         // UI thread
    std::atomic<MessageTarget*> notifyWindow_{nullptr};  // written on the UI thread; read by the receiving thread
    std::atomic<unsigned> notifyMessage_{0};
    // Written on the UI thread before the receiving or sending thread starts.
    std::string peerAddress_;
    int peerPort_ = 0;                 // where a sender sends
    std::uint16_t heardPort_ = 0;      // the receiving thread's: the peer's port heard, 0 until its first voice
    std::uint32_t lastHeardTick_ = 0;  // the receiving thread's: when heardPort_ was last heard

    unsigned char sendBuffer_[kDatagramBytes];  // the sending thread's
    // The receiving thread's. One byte more than a datagram may have, so a
    // longer one shows as such.
    unsigned char receiveBuffer_[kDatagramBytes + 1];
    std::atomic<std::int64_t> lastHeardMs_{0};  // written by the receiving thread, read on the UI thread
    PacketBuffer received_;                     // the receiving thread's while it runs
    WorkerThread receiveThread_;
};

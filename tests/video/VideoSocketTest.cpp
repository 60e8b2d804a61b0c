// The video connection over loopback: connecting with retries, accepting
// only the call's peer, reassembly on the receive thread, sending with
// retries. Each test binds addresses of its own in 127.0.0.0/8.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "tests/fakes/TestSupport.h"
#include "tests/fakes/WirePeer.h"
#include "video/VideoSocket.h"
#include "wire/PacketHeader.h"

using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::RecordingTarget;
using testing_support::WirePeer;

namespace {

const char* const kOwnAddress = "127.0.0.61";
const char* const kPeerAddress = "127.0.0.62";
const char* const kStrangerAddress = "127.0.0.63";
const char* const kPeerListenAddress = "127.0.0.64";

std::string Header(std::uint32_t length, std::uint32_t type, std::uint32_t stamp = 0) {
    unsigned char bytes[kPacketHeaderSize];
    PacketHeader{length, type, stamp}.Encode(bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

class FrameCollector : public VideoFrameHandler {
  public:
    void DeliverFrame(const unsigned char* payload, std::uint32_t length) override {
        std::lock_guard<std::mutex> guard(lock_);
        frames_.emplace_back(reinterpret_cast<const char*>(payload), length);
    }
    std::vector<std::string> Frames() {
        std::lock_guard<std::mutex> guard(lock_);
        return frames_;
    }

  private:
    std::mutex lock_;
    std::vector<std::string> frames_;  // guarded by lock_
};

class VideoSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kOwnAddress);
        socket.SetNotify(&window, wm::kVideoSocket);
        socket.SetFrameHandler(&frames);
    }
    std::vector<WParam> Codes() const { return window.Codes(wm::kVideoSocket); }
    bool HasCode(WParam code) const {
        for (WParam c : Codes()) {
            if (c == code) return true;
        }
        return false;
    }
    // Listens on the video port and lets the peer connect.
    void AcceptPeer(WirePeer& peer) {
        socket.SetAllowedPeer(kPeerAddress);
        ASSERT_EQ(socket.ListenOn(port::kVideo), 1);
        ASSERT_TRUE(peer.Connect(kPeerAddress, kOwnAddress, port::kVideo));
        ASSERT_TRUE(PumpUntil([&] { return socket.IsConnected() == 1; }));
    }

    testing_support::TempConfigHome home;
    RecordingTarget window;
    FrameCollector frames;
    VideoSocket socket;
};

TEST_F(VideoSocketTest, PeerThatDoesNotListenGetsThreeAttemptsThenCode2) {
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(socket.ConnectTo(kPeerListenAddress, port::kVideo), 1);
    ASSERT_TRUE(PumpUntil([&] { return HasCode(videosocket::kConnectFailed); }, 6000));
    // Two pauses of a second lie between the three attempts.
    EXPECT_GE(timer.elapsed(), 2 * VideoSocket::kRetryDelayMs - 100);
    PumpFor(300);
    EXPECT_EQ(Codes(), std::vector<WParam>{videosocket::kConnectFailed});
    EXPECT_EQ(socket.IsConnected(), 0);
    EXPECT_FALSE(socket.IsOpen());
}

TEST_F(VideoSocketTest, PeerThatStartsListeningLateIsReachedByALaterAttempt) {
    ASSERT_EQ(socket.ConnectTo(kPeerListenAddress, port::kVideo), 1);
    PumpFor(1200);  // the first attempt has failed by now
    WirePeer peer;
    ASSERT_TRUE(peer.Listen(kPeerListenAddress, port::kVideo));
    ASSERT_TRUE(PumpUntil([&] { return socket.IsConnected() == 1; }, 4000));
    EXPECT_EQ(Codes(), std::vector<WParam>{videosocket::kConnected});
    ASSERT_TRUE(peer.Accept());
}

TEST_F(VideoSocketTest, StrangerIsRefusedAndListeningGoesOnUntilThePeerConnects) {
    socket.SetAllowedPeer(kPeerAddress);
    ASSERT_EQ(socket.ListenOn(port::kVideo), 1);

    WirePeer stranger;
    ASSERT_TRUE(stranger.Connect(kStrangerAddress, kOwnAddress, port::kVideo));
    EXPECT_TRUE(stranger.WaitClosed());
    EXPECT_EQ(socket.IsConnected(), 0);
    EXPECT_EQ(socket.IsListening(), 1);
    EXPECT_TRUE(Codes().empty());

    WirePeer peer;
    ASSERT_TRUE(peer.Connect(kPeerAddress, kOwnAddress, port::kVideo));
    ASSERT_TRUE(PumpUntil([&] { return socket.IsConnected() == 1; }));
    EXPECT_EQ(Codes(), std::vector<WParam>{videosocket::kAccepted});

    // A stranger is still refused during the connection.
    WirePeer late;
    ASSERT_TRUE(late.Connect(kStrangerAddress, kOwnAddress, port::kVideo));
    EXPECT_TRUE(late.WaitClosed());
    EXPECT_EQ(Codes(), std::vector<WParam>{videosocket::kAccepted});
}

// The peer's sender reconnects after its connection stalled in an outage:
// the new connection replaces the old one, which is closed, and what the
// peer sends on the new one is delivered.
TEST_F(VideoSocketTest, ThePeersNewConnectionReplacesItsStalledOne) {
    WirePeer first;
    AcceptPeer(first);
    ASSERT_TRUE(first.SendRaw(Header(5, msg::kVideoFrame) + "fi"));  // a frame cut off by the outage
    PumpFor(100);
    WirePeer second;
    ASSERT_TRUE(second.Connect(kPeerAddress, kOwnAddress, port::kVideo));
    EXPECT_TRUE(first.WaitClosed());
    ASSERT_TRUE(second.SendRaw(Header(1, msg::kVideoFrame) + "s"));
    ASSERT_TRUE(PumpUntil([&] { return !frames.Frames().empty(); }));
    EXPECT_EQ(frames.Frames(), std::vector<std::string>{"s"});
    EXPECT_EQ(Codes(), (std::vector<WParam>{videosocket::kAccepted, videosocket::kAccepted}));
    EXPECT_EQ(socket.IsConnected(), 1);
}

TEST_F(VideoSocketTest, WithoutAnAllowedPeerNobodyIsAccepted) {
    ASSERT_EQ(socket.ListenOn(port::kVideo), 1);
    WirePeer peer;
    ASSERT_TRUE(peer.Connect(kPeerAddress, kOwnAddress, port::kVideo));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_EQ(socket.IsListening(), 1);
}

TEST_F(VideoSocketTest, HeaderInTwoPartsAndEmptyFrameAreDeliveredWhole) {
    WirePeer peer;
    AcceptPeer(peer);
    std::string first = Header(3, msg::kVideoFrame, 5) + "abc";
    ASSERT_TRUE(peer.SendRaw(first.substr(0, 5)));
    PumpFor(80);  // the receive thread reads the first five bytes on its own
    ASSERT_TRUE(peer.SendRaw(first.substr(5)));
    ASSERT_TRUE(peer.SendRaw(Header(0, msg::kVideoFrame, 6)));
    ASSERT_TRUE(PumpUntil([&] { return frames.Frames().size() == 2; }));
    EXPECT_EQ(frames.Frames(), (std::vector<std::string>{"abc", ""}));
}

TEST_F(VideoSocketTest, HundredThousandBytesInUnevenPiecesArriveAsOneFrame) {
    WirePeer peer;
    AcceptPeer(peer);
    std::string payload(100000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 253);
    std::string message = Header(std::uint32_t(payload.size()), msg::kVideoFrame, 3) + payload;
    const std::size_t pieces[] = {1, 4, 9, 3000, 17, 40000, 7};
    std::size_t at = 0;
    for (std::size_t i = 0; at < message.size(); ++i) {
        std::size_t count = std::min(pieces[i % 7], message.size() - at);
        ASSERT_TRUE(peer.SendRaw(message.substr(at, count)));
        at += count;
        if (i % 3 == 0) PumpFor(5);
    }
    ASSERT_TRUE(PumpUntil([&] { return !frames.Frames().empty(); }));
    PumpFor(100);
    ASSERT_EQ(frames.Frames().size(), 1u);
    EXPECT_TRUE(frames.Frames()[0] == payload);
}

// Everything waiting is handed on in the same pass: 500 messages that
// arrive together are all delivered long before 500 passes (10 s) are over.
TEST_F(VideoSocketTest, EveryWholeMessageWaitingIsDeliveredInOnePass) {
    WirePeer peer;
    AcceptPeer(peer);
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += Header(4, msg::kVideoFrame, std::uint32_t(i % 60)) + std::to_string(1000 + i);
    ASSERT_TRUE(peer.SendRaw(burst));
    ASSERT_TRUE(PumpUntil([&] { return frames.Frames().size() == 500; }, 4000)) << frames.Frames().size();
    std::vector<std::string> got = frames.Frames();
    for (int i = 0; i < 500; ++i) EXPECT_EQ(got[std::size_t(i)], std::to_string(1000 + i)) << i;
}

TEST_F(VideoSocketTest, FormatMessageIsSentToTheWindowWithItsPayload) {
    WirePeer peer;
    AcceptPeer(peer);
    std::string payload(16, '\0');
    for (int i = 0; i < 16; ++i) payload[i] = static_cast<char>(i + 1);
    std::string seen;
    window.onMessage = [&](const testing_support::RecordedMessage& m) {
        if (m.wParam == videosocket::kFormatArrived) seen.assign(reinterpret_cast<const char*>(m.lParam), 16);
    };
    ASSERT_TRUE(peer.SendRaw(Header(4, msg::kVideoFormat) + "abcd"));  // too short: ignored
    ASSERT_TRUE(peer.SendRaw(Header(16, msg::kVideoFormat) + payload));
    ASSERT_TRUE(peer.SendRaw(Header(2, 0x1234) + "zz"));  // another type: ignored
    ASSERT_TRUE(peer.SendRaw(Header(1, msg::kVideoFrame) + "f"));
    ASSERT_TRUE(PumpUntil([&] { return frames.Frames().size() == 1; }));
    EXPECT_EQ(seen, payload);
    EXPECT_EQ(Codes(), (std::vector<WParam>{videosocket::kAccepted, videosocket::kFormatArrived}));
    EXPECT_EQ(frames.Frames(), std::vector<std::string>{"f"});
}

TEST_F(VideoSocketTest, OversizedMessageEndsTheConnection) {
    WirePeer peer;
    AcceptPeer(peer);
    ASSERT_TRUE(peer.SendRaw(Header(VideoSocket::kMaxPayload + kPacketHeaderSize, msg::kVideoFrame) + "xxxx"));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(frames.Frames().empty());
    socket.Close();  // the receive thread waits to be stopped; Close returns at once
    EXPECT_EQ(socket.IsConnected(), 0);
}

// A worker that sends a buffer far larger than the socket buffers to a peer
// that reads nothing.
struct BlockedSender {
    static int Procedure(WorkerThread* thread) {
        auto* self = static_cast<BlockedSender*>(thread->Context());
        self->result.store(self->socket->SendAll(self->bytes.data(), long(self->bytes.size()), thread));
        self->finished.store(1);
        return 0;
    }
    VideoSocket* socket;
    std::vector<unsigned char> bytes = std::vector<unsigned char>(32 << 20, 0x5a);
    std::atomic<int> result{-1};
    std::atomic<int> finished{0};
};

TEST_F(VideoSocketTest, SendAllRetriesWhileItsThreadRunsAndGivesUpWhenStopped) {
    WirePeer peer;
    ASSERT_TRUE(peer.Listen(kPeerListenAddress, port::kVideo));
    ASSERT_EQ(socket.ConnectTo(kPeerListenAddress, port::kVideo), 1);
    ASSERT_TRUE(PumpUntil([&] { return socket.IsConnected() == 1; }));
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(Codes(), std::vector<WParam>{videosocket::kConnected});

    BlockedSender sender{&socket};
    WorkerThread thread;
    ASSERT_EQ(thread.Start(&BlockedSender::Procedure, &sender), 1);
    PumpFor(300);
    EXPECT_EQ(sender.finished.load(), 0);  // still retrying
    thread.Stop();
    EXPECT_EQ(sender.finished.load(), 1);
    EXPECT_EQ(sender.result.load(), 0);

    // Without a thread to keep it going, a send that cannot finish fails at once.
    EXPECT_EQ(socket.SendAll(sender.bytes.data(), long(sender.bytes.size()), nullptr), 0);
    EXPECT_EQ(socket.SendAll(nullptr, 10, nullptr), 0);
    EXPECT_EQ(socket.SendAll(sender.bytes.data(), 0, nullptr), 0);
}

TEST_F(VideoSocketTest, SendAllDeliversEveryByteInOrderWithNothingHeldBack) {
    WirePeer peer;
    ASSERT_TRUE(peer.Listen(kPeerListenAddress, port::kVideo));
    ASSERT_EQ(socket.ConnectTo(kPeerListenAddress, port::kVideo), 1);
    ASSERT_TRUE(PumpUntil([&] { return socket.IsConnected() == 1; }));
    ASSERT_TRUE(peer.Accept());
    // The pacing sizes every write: Nagle's rule, holding a short one back
    // until the last is acknowledged, would delay a frame a round trip.
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(socket.Handle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
    std::string frame = Header(5, msg::kVideoFrame, 9) + "hello";
    ASSERT_EQ(socket.SendAll(frame.data(), long(frame.size()), nullptr), 1);
    testing_support::WireMessage message;
    ASSERT_TRUE(peer.Read(message));
    EXPECT_EQ(message.type, msg::kVideoFrame);
    EXPECT_EQ(message.stamp, 9u);
    EXPECT_EQ(message.payload, "hello");
}

}  // namespace

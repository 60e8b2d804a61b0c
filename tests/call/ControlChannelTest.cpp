#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "call/ControlChannel.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"
#include "tests/fakes/WirePeer.h"
#include "wire/PacketHeader.h"

namespace {

using namespace testing_support;

constexpr const char* kCallee = "127.0.0.2";
constexpr const char* kCaller = "127.0.0.3";

void BindTo(const char* address) { SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", address); }

// Collects the messages a control channel hands on, from its receive thread.
class Collector : public ControlMessageHandler {
  public:
    void OnControlMessage(const PacketBuffer& buffer) override {
        std::lock_guard<std::mutex> guard(lock);
        types.push_back(buffer.type);
        payloads.emplace_back(reinterpret_cast<const char*>(buffer.payload), buffer.length);
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return types.size();
    }
    std::mutex lock;
    std::vector<std::uint32_t> types;
    std::vector<std::string> payloads;
};

class ControlChannelTest : public ::testing::Test {
  protected:
    TempConfigHome home;
    RecordingTarget window;
    Collector received;
    bool HasCode(int code) {
        auto codes = window.Codes(wm::kControlEvent);
        return std::find(codes.begin(), codes.end(), static_cast<WParam>(code)) != codes.end();
    }
};

TEST_F(ControlChannelTest, TwoChannelsConnectAcceptAndCarryMessagesBothWays) {
    BindTo(kCallee);
    ControlChannel callee(&received);
    ASSERT_EQ(callee.Listen(&window), 1);
    EXPECT_EQ(callee.Listen(&window), 1);            // listening already
    EXPECT_EQ(callee.Connect(kCaller, &window), 0);  // a listening channel does not dial
    BindTo(kCaller);
    RecordingTarget callerWindow;
    Collector callerReceived;
    ControlChannel caller(&callerReceived);
    ASSERT_EQ(caller.Connect(kCallee, &callerWindow), 1);
    ASSERT_TRUE(PumpUntil([&] { return !callerWindow.Codes(wm::kControlEvent).empty(); }));
    EXPECT_EQ(callerWindow.Codes(wm::kControlEvent), std::vector<WParam>{wm::kOutgoingConnected});
    PumpFor(50);
    EXPECT_FALSE(HasCode(wm::kIncomingAccepted));  // a connection without its request is no call yet
    EXPECT_TRUE(callee.IsListening());

    EXPECT_EQ(caller.SendPacket(msg::kCallRequest, "0abc", 4), 1);
    ASSERT_TRUE(PumpUntil([&] { return HasCode(wm::kIncomingAccepted) && received.Count() == 1; }));
    EXPECT_EQ(received.types[0], msg::kCallRequest);
    EXPECT_EQ(received.payloads[0], "0abc");
    EXPECT_FALSE(callee.IsListening());
    EXPECT_EQ(callee.Listen(&window), 0);  // connected
    EXPECT_EQ(callee.PeerAddress(), kCaller);
    EXPECT_EQ(callee.SendPacket(msg::kCallAccept, "xyz", 3), 1);
    ASSERT_TRUE(PumpUntil([&] { return callerReceived.Count() == 1; }));
    EXPECT_EQ(callerReceived.payloads[0], "xyz");

    // Nobody else reaches the callee during the call.
    WirePeer stranger;
    EXPECT_FALSE(stranger.Connect("127.0.0.4", kCallee, port::kControl));

    // Both ends probe an idle connection every second: each answer shows
    // the call manager the peer is there, and the kernel gives a vanished
    // peer up only after a minute, beyond any outage a call sits out.
    int keepAlive = 0, idle = 0;
    unsigned userTimeoutMs = 0;
    socklen_t size = sizeof keepAlive;
    ::getsockopt(callee.Handle(), SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &size);
    ::getsockopt(caller.Handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size);
    size = sizeof userTimeoutMs;
    ::getsockopt(caller.Handle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, &size);
    EXPECT_EQ(keepAlive, 1);
    EXPECT_EQ(idle, 1);
    EXPECT_GT(userTimeoutMs, 30000u);
    EXPECT_GE(caller.MillisecondsSincePeerHeard(), 0);

    caller.Close();
    ASSERT_TRUE(PumpUntil([&] { return HasCode(wm::kPeerClosed); }));
}

// While it waits for calls the channel keeps accepting: connections that
// say nothing, dribble, send other messages first or send too much never
// keep out the caller whose whole request comes first; with every place
// taken the longest waiting makes room; the winner's request is handed on
// and every other connection is closed.
TEST_F(ControlChannelTest, WhileWaitingTheFirstWholeRequestWinsAndTheOthersAreClosed) {
    BindTo(kCallee);
    ControlChannel callee(&received);
    ASSERT_EQ(callee.Listen(&window), 1);
    std::string request = Framed(msg::kCallRequest, "0caller");
    struct Stranger {
        const char* what;
        std::string sends;
    } strangers[] = {
        {"the longest waiting, silent", ""},
        {"half a request", request.substr(0, 15)},
        {"a hang-up before anything", Framed(msg::kHangUp)},
        {"an empty request", Framed(msg::kCallRequest)},
        {"silent", ""}, {"silent", ""}, {"silent", ""}, {"silent", ""},
        {"one more: every place was taken", ""},
    };
    std::vector<std::unique_ptr<WirePeer>> peers;
    for (const Stranger& s : strangers) {
        peers.push_back(std::make_unique<WirePeer>());
        ASSERT_TRUE(peers.back()->Connect("127.0.0.4", kCallee, port::kControl)) << s.what;
        if (!s.sends.empty()) {
            ASSERT_TRUE(peers.back()->SendRaw(s.sends)) << s.what;
        }
        PumpFor(20);
    }
    EXPECT_TRUE(peers.front()->WaitClosed(1000)) << "the longest waiting made room";
    {
        WirePeer tooLong;
        ASSERT_TRUE(tooLong.Connect("127.0.0.4", kCallee, port::kControl));
        unsigned char header[kPacketHeaderSize];
        PacketHeader{5000, msg::kCallRequest, 0}.Encode(header);
        ASSERT_TRUE(tooLong.SendRaw(std::string(reinterpret_cast<char*>(header), sizeof header)));
        EXPECT_TRUE(tooLong.WaitClosed(1000)) << "a request too long to take";
    }
    EXPECT_FALSE(HasCode(wm::kIncomingAccepted));
    EXPECT_EQ(received.Count(), 0u);

    WirePeer caller;
    ASSERT_TRUE(caller.Connect(kCaller, kCallee, port::kControl));
    ASSERT_TRUE(caller.SendRaw(request + Framed(msg::kHangUp)));
    ASSERT_TRUE(PumpUntil([&] { return received.Count() == 2; }));
    EXPECT_EQ(received.types, (std::vector<std::uint32_t>{msg::kCallRequest, msg::kHangUp}));
    EXPECT_EQ(received.payloads[0], "0caller");
    EXPECT_EQ(callee.PeerAddress(), kCaller);
    EXPECT_TRUE(HasCode(wm::kIncomingAccepted));
    for (std::size_t i = 1; i < peers.size(); ++i) EXPECT_TRUE(peers[i]->WaitClosed(1000)) << strangers[i].what;
    WirePeer late;
    EXPECT_FALSE(late.Connect("127.0.0.4", kCallee, port::kControl));
}

TEST_F(ControlChannelTest, HangUpLeavesAsItsExactTwelveBytes) {
    WirePeer peer;
    ASSERT_TRUE(peer.Listen(kCallee, port::kControl));
    BindTo(kCaller);
    ControlChannel caller(&received);
    ASSERT_EQ(caller.Connect(kCallee, &window), 1);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return caller.IsConnected(); }));
    caller.SendPacket(msg::kHangUp, nullptr, 0);
    char bytes[12];
    ASSERT_EQ(::recv(peer.Descriptor(), bytes, sizeof bytes, MSG_WAITALL), 12);
    EXPECT_EQ(std::string(bytes, 12), std::string("\0\0\0\0\x02\x10\0\0\0\0\0\0", 12));
}

class CalleeWithWirePeer : public ControlChannelTest {
  protected:
    void SetUp() override {
        BindTo(kCallee);
        ASSERT_EQ(callee.Listen(&window), 1);
        ASSERT_TRUE(peer.Connect(kCaller, kCallee, port::kControl));
        ASSERT_TRUE(peer.Send(msg::kCallRequest, "0name"));
        ASSERT_TRUE(PumpUntil([&] { return HasCode(wm::kIncomingAccepted) && received.Count() == 1; }));
    }
    ControlChannel callee{&received};
    WirePeer peer;
};

TEST_F(CalleeWithWirePeer, AMessageArrivingByteByByteIsHandedOnOnce) {
    unsigned char header[12];
    PacketHeader{3, msg::kCallAccept, 0}.Encode(header);
    std::string bytes(reinterpret_cast<char*>(header), 12);
    bytes += "abc";
    for (char c : bytes) {
        ASSERT_TRUE(peer.SendRaw(std::string(1, c)));
        PumpFor(5);
    }
    ASSERT_TRUE(PumpUntil([&] { return received.Count() == 2; }));
    PumpFor(150);
    EXPECT_EQ(received.Count(), 2u);
    EXPECT_EQ(received.payloads[1], "abc");
}

TEST_F(CalleeWithWirePeer, AnOversizedMessageEndsTheConnectionAsClosedByThePeer) {
    unsigned char header[12];
    PacketHeader{5000, msg::kCallRequest, 0}.Encode(header);
    ASSERT_TRUE(peer.SendRaw(std::string(reinterpret_cast<char*>(header), 12) + std::string(5000, 'x')));
    ASSERT_TRUE(PumpUntil([&] { return HasCode(wm::kPeerClosed); }));
    EXPECT_EQ(received.Count(), 1u);  // the request only
    EXPECT_TRUE(peer.WaitClosed());
    // The channel is reusable: after closing it listens again.
    callee.Close();
    EXPECT_EQ(callee.Listen(&window), 1);
}

TEST_F(CalleeWithWirePeer, APeerThatClosesIsReportedOnceAfterItsLastMessage) {
    ASSERT_TRUE(peer.Send(msg::kHangUp));
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return HasCode(wm::kPeerClosed); }));
    EXPECT_EQ(received.types, (std::vector<std::uint32_t>{msg::kCallRequest, msg::kHangUp}));
    PumpFor(200);
    auto codes = window.Codes(wm::kControlEvent);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), wm::kPeerClosed), 1);
}

TEST_F(CalleeWithWirePeer, APeerThatVanishesWithoutClosingIsNoticedByTheKeepaliveProbes) {
    // TCP repair mode lets the peer's socket go without a FIN or a reset,
    // as a pulled cable would: only the keepalive probes can notice it.
    int on = 1;
    if (::setsockopt(peer.Descriptor(), IPPROTO_TCP, TCP_REPAIR, &on, sizeof on) != 0) {
        GTEST_SKIP() << "TCP repair mode needs CAP_NET_ADMIN";
    }
    peer.Close();
    PumpFor(300);
    EXPECT_FALSE(HasCode(wm::kPeerClosed));  // nothing on the wire yet
    EXPECT_TRUE(PumpUntil([&] { return HasCode(wm::kPeerClosed); }, 45000));
}

TEST_F(ControlChannelTest, FailedAttemptsEndInCodeTwoWithoutBlocking) {
    BindTo(kCaller);
    for (const char* address : {"127.0.0.9", "no-such-host.invalid"}) {
        window.messages.clear();
        ControlChannel caller(&received);
        ASSERT_EQ(caller.Connect(address, &window), 1) << address;  // under way
        ASSERT_TRUE(PumpUntil([&] { return HasCode(wm::kOutgoingFailed); }, 15000)) << address;
        EXPECT_FALSE(caller.IsConnected());
    }
}

}  // namespace

// The audio channel over real datagram sockets on loopback addresses of its
// own, with the fake sound driver, so what is played can be counted exactly.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "VoiceSide.h"
#include "tests/fakes/FakeSoundDriver.h"
#include "tests/fakes/WirePeer.h"
#include "wire/PacketHeader.h"

namespace {

using testing_support::DatagramPeer;
using testing_support::Framed;
using testing_support::PumpUntil;

constexpr std::size_t kDeliverySamples = 960;  // one 195-byte delivery played

// A datagram whose header announces `announced` payload bytes, followed by
// `actual` bytes.
std::string Datagram(std::uint32_t type, std::uint32_t stamp, std::uint32_t announced, std::uint32_t actual) {
    std::string bytes = Framed(type, std::string(announced, '\x55'), stamp);
    bytes.resize(kPacketHeaderSize + actual, '\x55');
    return bytes;
}

std::size_t VoiceStarts(const VoiceSide& side) {
    std::vector<WParam> notices = side.Notices();
    return std::size_t(std::count(notices.begin(), notices.end(), WParam{9}));
}

class AudioChannelTest : public ::testing::Test {
  protected:
    void SetUp() override { FakeSoundDriver::Install(); }
    testing_support::TempConfigHome config_;
};

// Who sends a datagram to the receiver.
enum class From { Peer, Stranger, PeersAddressOtherPort };

// One datagram arriving at a bound receiver, and whether it is played.
struct Arrival {
    const char* what;
    From from;
    std::uint32_t type;
    std::uint32_t stamp;
    std::uint32_t announced, actual;
    bool played;
};

// Waits until the player has taken nothing more for 200 ms: what a
// datagram brought, and the fade after it, are played (the fake output
// takes everything at once) and the playback buffer has let the stream go.
// The stamps here keep no real time, so the buffer sees them as jitter
// and may wait a while before it plays a datagram.
std::size_t PlayedOnceQuiet() {
    std::size_t last = FakeSoundDriver::Played("out").size();
    for (int quietPolls = 0, polls = 0; quietPolls < 10 && polls < 500; ++polls) {
        testing_support::PumpFor(20);
        std::size_t now = FakeSoundDriver::Played("out").size();
        quietPolls = now == last ? quietPolls + 1 : 0;
        last = now;
    }
    return last;
}

// A datagram's voice played (a delivery more, once the buffer has waited
// what the stamps' jitter asks), or nothing more played once all is quiet.
void ExpectPlayed(bool played, std::size_t before, const char* what) {
    if (played) {
        EXPECT_TRUE(PumpUntil([&] { return FakeSoundDriver::Played("out").size() >= before + kDeliverySamples; }))
            << what;
    } else {
        EXPECT_EQ(PlayedOnceQuiet(), before) << what;
    }
}

TEST_F(AudioChannelTest, PlaysVoiceFromThePeerAndDropsEverythingElse) {
    const std::uint32_t V = msg::kVoiceFrame;
    const Arrival rows[] = {
        {"first voice after bind", From::Peer, V, 700000, 195, 195, true},
        {"499 ms later", From::Peer, V, 700499, 195, 195, true},
        {"after a pause of the peer's voice", From::Peer, V, 702000, 195, 195, true},
        {"a smaller stamp, after its turn", From::Peer, V, 701900, 195, 195, false},
        {"empty voice", From::Peer, V, 703000, 0, 0, false},
        {"a control type", From::Peer, msg::kHangUp, 703100, 195, 195, false},
        {"from another address", From::Stranger, V, 703200, 195, 195, false},
        {"from the peer's address, another port", From::PeersAddressOtherPort, V, 703300, 195, 195, false},
        {"shorter than announced", From::Peer, V, 703400, 195, 100, false},
        {"announces more than 4084", From::Peer, V, 703500, 4085, 4085, false},
        {"over 4096 bytes", From::Peer, V, 703600, 195, 5000, false},
        {"shorter than a header", From::Peer, V, 703700, 0, 0, false},
        {"after all that, the socket still reads", From::Peer, V, 704000, 195, 195, true},
    };
    VoiceSide side("127.0.6.1", "fake:in", "fake:out");
    ASSERT_EQ(side.OpenReceiver(1, VoiceSide("127.0.6.2", "", "")), 1);
    DatagramPeer peer("127.0.6.2", 6120, "127.0.6.1", 6121);
    DatagramPeer stranger("127.0.6.3", 6120, "127.0.6.1", 6121);
    DatagramPeer peersNeighbour("127.0.6.2", 0, "127.0.6.1", 6121);
    ASSERT_TRUE(peer.Ready() && stranger.Ready() && peersNeighbour.Ready());

    std::size_t read = 0;
    for (const Arrival& row : rows) {
        std::size_t before = PlayedOnceQuiet();
        DatagramPeer& from = row.from == From::Peer ? peer : row.from == From::Stranger ? stranger : peersNeighbour;
        if (std::strcmp(row.what, "shorter than a header") == 0) {
            from.Send("\x01\x02\x03\x04\x05");
        } else {
            from.Send(Datagram(row.type, row.stamp, row.announced, row.actual));
        }
        // A VoiceStart behind it (not voice) is read after it: once its
        // code 9 is in, the row's datagram has been read and judged.
        peer.Send(Datagram(msg::kVoiceStart, 1, 4, 4));
        ++read;
        ASSERT_TRUE(PumpUntil([&] { return VoiceStarts(side) == read; })) << row.what;
        ExpectPlayed(row.played, before, row.what);
    }
    side.channel.CloseReceiver();
}

// The peer may send from any port: its first voice fixes the port heard,
// another of its ports is not heard beside it, and once the first has been
// silent for over 2 s the other one is heard (a sender that was reopened).
TEST_F(AudioChannelTest, ThePeersFirstPortIsHeardUntilItFallsSilent) {
    VoiceSide side("127.0.6.20", "fake:in", "fake:out");
    ASSERT_EQ(side.OpenReceiver(1, VoiceSide("127.0.6.21", "", "")), 1);
    DatagramPeer first("127.0.6.21", 0, "127.0.6.20", 6121), second("127.0.6.21", 0, "127.0.6.20", 6121);
    ASSERT_TRUE(first.Ready() && second.Ready());
    struct Row {
        const char* what;
        DatagramPeer& from;
        DatagramPeer& heard;  // the port heard after the row
        std::uint32_t stamp;
        int pauseMs;  // before the row
        bool played;  // the row's voice
    } rows[] = {
        {"the first port's voice", first, first, 700000, 0, true},
        {"another port beside it", second, first, 700120, 0, false},
        {"the other port after the first fell silent", second, second, 700240, 2300, true},
    };
    std::size_t read = 0;
    for (const Row& row : rows) {
        testing_support::PumpFor(row.pauseMs);
        std::size_t before = PlayedOnceQuiet();
        row.from.Send(Datagram(msg::kVoiceFrame, row.stamp, 195, 195));
        row.heard.Send(Datagram(msg::kVoiceStart, 1, 4, 4));  // read after the row's datagram
        ++read;
        ASSERT_TRUE(PumpUntil([&] { return VoiceStarts(side) == read; })) << row.what;
        ExpectPlayed(row.played, before, row.what);
    }
    side.channel.CloseReceiver();
}

TEST_F(AudioChannelTest, VoiceStartIsForwardedAsCode9) {
    VoiceSide side("127.0.6.4", "fake:in", "fake:out");
    ASSERT_EQ(side.OpenReceiver(0, VoiceSide("127.0.6.5", "", "")), 1);
    DatagramPeer peer("127.0.6.5", 6121, "127.0.6.4", 6120);
    ASSERT_TRUE(peer.Ready());
    peer.Send(Datagram(msg::kVoiceStart, 1, 4, 4));
    ASSERT_TRUE(PumpUntil([&] {
        auto notices = side.Notices();
        return std::find(notices.begin(), notices.end(), 9u) != notices.end();
    }));
    side.channel.CloseReceiver();
}

TEST_F(AudioChannelTest, NoticesFollowACallFromVoiceOnToHangUp) {
    VoiceSide a("127.0.6.6", "fake:in", "fake:outA");
    VoiceSide b("127.0.6.7", "fake:in", "fake:outB");
    EXPECT_EQ(a.VoiceOn(), 1);  // no call yet: the recorder opens and closes, nothing is sent
    ASSERT_TRUE(a.window.Drain());
    EXPECT_TRUE(a.Notices().empty());

    ASSERT_EQ(a.OpenReceiver(0, b), 1);
    ASSERT_EQ(b.OpenReceiver(1, a), 1);
    EXPECT_EQ(a.OpenReceiver(0, b), 0);  // already bound
    ASSERT_EQ(a.ConnectSender(0, b), 1);
    EXPECT_EQ(a.ConnectSender(0, b), 1);  // already connected
    ASSERT_TRUE(PumpUntil([&] { return a.channel.IsSending(); }));
    PumpUntil([&] { return !a.Notices().empty(); });
    EXPECT_EQ(a.Notices(), std::vector<WParam>{7});
    // The fake recorder records as fast as it is read: voice reaches b at once.
    ASSERT_TRUE(PumpUntil([&] { return !FakeSoundDriver::Played("outB").empty(); }));

    a.channel.CloseSender();
    a.channel.CloseReceiver();
    ASSERT_TRUE(a.window.Drain());
    // 7 and the sending stop's 8 are posted; the sockets' 10 and 8 are sent,
    // so they arrive before the posted 8.
    EXPECT_EQ(a.Notices(), (std::vector<WParam>{7, 10, 8, 8}));
    b.channel.CloseReceiver();
}

TEST_F(AudioChannelTest, EachCallOfARunCarriesVoiceWhileTheSwitchIsOn) {
    VoiceSide a("127.0.6.8", "fake:in", "fake:outA");
    VoiceSide b("127.0.6.9", "fake:in", "fake:outB");
    ASSERT_EQ(a.VoiceOn(), 1);
    for (int call = 1; call <= 2; ++call) {
        ASSERT_EQ(b.OpenReceiver(1, a), 1);
        a.Use([&] {
            a.channel.ConnectSender(b.Address(), 6121);
            // The recorder of the second call is reopened when the sender connects.
            EXPECT_TRUE(PumpUntil([&] { return a.channel.IsSending(); })) << "call " << call;
        });
        // The start's 7 is posted, the hang-up's 10 sent at once: the 7 is
        // taken first, as a user's hang-up comes long after the start.
        auto started = [&] {
            auto notices = a.Notices();
            return std::count(notices.begin(), notices.end(), WParam(wm::kOwnMediaStarted)) == call;
        };
        EXPECT_TRUE(PumpUntil(started)) << "call " << call;
        a.channel.CloseSender();  // hang-up closes the recorder
        b.channel.CloseReceiver();
    }
    ASSERT_TRUE(a.window.Drain());
    EXPECT_EQ(a.Notices(), (std::vector<WParam>{7, 10, 8, 7, 10, 8}));
}

TEST_F(AudioChannelTest, VoiceOffWithoutACallKeepsTheNextCallSilent) {
    VoiceSide a("127.0.6.10", "fake:in", "fake:outA");
    VoiceSide b("127.0.6.11", "fake:in", "fake:outB");
    ASSERT_EQ(a.VoiceOn(), 1);
    a.channel.VoiceOff();
    ASSERT_EQ(b.OpenReceiver(1, a), 1);
    ASSERT_EQ(a.ConnectSender(0, b), 1);
    ASSERT_TRUE(a.window.Drain());  // the connect's code 1 has been handled
    EXPECT_FALSE(a.channel.IsSending());
    EXPECT_TRUE(FakeSoundDriver::Played("outB").empty());
    EXPECT_EQ(a.VoiceOn(), 1);  // switched on during the call: sending starts
    EXPECT_TRUE(a.channel.IsSending());
    a.channel.CloseSender();
    b.channel.CloseReceiver();
}

TEST_F(AudioChannelTest, VoiceOnFailsWhenTheNamedRecorderCannotOpen) {
    FakeSoundDriver::FailOpen("in", "No such device");
    VoiceSide a("127.0.6.12", "fake:in", "fake:out");
    EXPECT_EQ(a.VoiceOn(), 0);
}

TEST_F(AudioChannelTest, EachDeliveryLeavesAsOneVoiceFrameDatagram) {
    // A listening plain socket plays the peer's receiver.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = testing_support::SocketAddress("127.0.6.14", 6121);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    VoiceSide a("127.0.6.13", "", "");  // no sound card here: silence, recorded at real-time pace
    ASSERT_EQ(a.VoiceOn(), 1);
    a.Use([&] { return a.channel.ConnectSender("127.0.6.14", 6121); });
    std::vector<PacketHeader> headers;
    ASSERT_TRUE(PumpUntil([&] {
        unsigned char datagram[5000];
        long size = ::recv(fd, datagram, sizeof datagram, MSG_DONTWAIT);
        if (size >= 0) {
            EXPECT_EQ(size, 207);
            headers.push_back(PacketHeader::Decode(datagram));
        }
        return headers.size() >= 3;
    }));
    for (const PacketHeader& h : headers) {
        EXPECT_EQ(h.type, msg::kVoiceFrame);
        EXPECT_EQ(h.length, 195u);
    }
    EXPECT_LT(headers[1].stamp - headers[0].stamp, 500u);
    a.channel.CloseSender();
    ::close(fd);
}

}  // namespace

// A real copy of the phone against a hostile or broken peer that speaks the
// wire protocol from raw sockets: what reaches the peer, whether the copy
// stays alive and small, and whether a real caller still gets through are
// all seen from outside.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "audio/gsm/Gsm610Codec.h"
#include "platform/TextCodec.h"
#include "tests/audio/SpeechMatch.h"
#include "tests/e2e/PhoneProcess.h"
#include "tests/fakes/WirePeer.h"
#include "wire/PacketHeader.h"

namespace {

using e2e::PhoneProcess;
using testing_support::DatagramPeer;
using testing_support::Framed;
using testing_support::SocketAddress;
using testing_support::WireMessage;
using testing_support::WirePeer;

constexpr const char* kPhone = "127.0.0.2";
constexpr const char* kStranger = "127.0.0.3";
const std::string kName = text::ToWire("바보");
const std::string kWaitingConnection = "control connection waiting for its request";
#ifdef KOVANY_SANITIZED
constexpr int kSlowdown = 4;  // the sanitizers slow every step of the copy
#else
constexpr int kSlowdown = 1;
#endif

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A copy at 127.0.0.2 with the test pattern camera on; message boxes are
// answered with `answer` ("" shows real boxes, which nobody answers).
PhoneProcess::Options Phone(const std::string& answer) {
    PhoneProcess::Options options = PhoneProcess::At(kPhone);
    options.settings["USERINFO/UseVideo"] = "0";
    options.settings["USERINFO/CAPTUREDRIVER"] = "Test pattern";
    options.settings["NETWORKINFO/InternetSpeed"] = "4";
    options.messageAnswer = answer;
    return options;
}

int BoundSocket(int type, const std::string& address, std::uint16_t port) {
    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = SocketAddress(address, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the phone could send a peer's media ports at one address: a
// video listener on 6110 and the two voice ports.
class MediaTrap {
  public:
    explicit MediaTrap(const std::string& address) {
        video_ = BoundSocket(SOCK_STREAM, address, 6110);
        if (video_ >= 0) ::listen(video_, 5);
        voice_[0] = BoundSocket(SOCK_DGRAM, address, 6120);
        voice_[1] = BoundSocket(SOCK_DGRAM, address, 6121);
    }
    ~MediaTrap() {
        for (int fd : connections_) ::close(fd);
        for (int fd : {video_, voice_[0], voice_[1]}) ::close(fd);
    }
    bool Ready() const { return video_ >= 0 && voice_[0] >= 0 && voice_[1] >= 0; }
    // Takes what arrives for ms milliseconds.
    void Watch(int ms) {
        QElapsedTimer timer;
        timer.start();
        char bytes[65536];
        while (timer.elapsed() < ms) {
            std::vector<pollfd> fds{{video_, POLLIN, 0}, {voice_[0], POLLIN, 0}, {voice_[1], POLLIN, 0}};
            for (int fd : connections_) fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            int accepted = ::accept4(video_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted >= 0) {
                connections_.push_back(accepted);
                streams_.emplace_back();
            }
            for (int fd : {voice_[0], voice_[1]}) {
                while (::recv(fd, bytes, sizeof bytes, 0) >= 0) ++datagrams;
            }
            for (std::size_t c = 0; c < connections_.size(); ++c) {
                long n;
                while ((n = ::recv(connections_[c], bytes, sizeof bytes, 0)) > 0) {
                    videoBytes += n;
                    streams_[c].append(bytes, std::size_t(n));
                }
                CountMessages(streams_[c]);
            }
        }
    }
    int VideoConnections() const { return static_cast<int>(connections_.size()); }
    int datagrams = 0;
    long videoBytes = 0;
    int videoFrames = 0;  // whole VideoFrame messages

  private:
    // Takes the whole messages off the front of a connection's bytes.
    void CountMessages(std::string& stream) {
        while (stream.size() >= kPacketHeaderSize) {
            PacketHeader header = PacketHeader::Decode(reinterpret_cast<const unsigned char*>(stream.data()));
            if (stream.size() < kPacketHeaderSize + header.length) break;
            if (header.type == msg::kVideoFrame) ++videoFrames;
            stream.erase(0, kPacketHeaderSize + header.length);
        }
    }

    int video_ = -1;
    int voice_[2] = {-1, -1};
    std::vector<int> connections_;
    std::vector<std::string> streams_;  // bytes of each connection not yet counted
};

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// The status panel's video flags the copy traced last (1 own video sent,
// 2 the peer's received), or -1 before any.
int LastVideoFlags(PhoneProcess& phone) {
    const std::string trace = phone.Trace(), key = "status video flags ";
    const std::size_t at = trace.rfind(key);
    return at == std::string::npos ? -1 : std::atoi(trace.c_str() + at + key.size());
}

// A VP8 frame that starts a picture afresh: bit 0 of its first byte clear.
bool IsKeyFrame(const WireMessage& message) {
    return message.type == msg::kVideoFrame && !message.payload.empty() && (message.payload[0] & 1) == 0;
}

// Connects to the phone's port (the control port unless told) as `from`,
// retrying while the phone does not listen, until timeoutMs passes.
bool Dial(WirePeer& peer, const std::string& from, int timeoutMs, std::uint16_t port = port::kControl) {
    return e2e::WaitUntil(
        [&] {
            if (peer.Connect(from, kPhone, port)) return true;
            peer.Close();
            return false;
        },
        timeoutMs, 50);
}

// A real caller at 127.0.0.4 asks for a call; true once it is accepted or,
// where nobody answers the copy's boxes, once its question is on the screen.
bool RealCallerGetsThrough(PhoneProcess& phone, int timeoutMs, bool answered = true) {
    const std::string question = "message box [통화 요청]";
    int asked = phone.CountInTrace(question);
    WirePeer caller;
    if (!Dial(caller, "127.0.0.4", timeoutMs * kSlowdown)) return false;
    if (!caller.Send(msg::kCallRequest, "0" + kName)) return false;
    if (!answered) return phone.WaitForTraceCount(question, asked + 1, 10000 * kSlowdown);
    WireMessage answer;
    return caller.ReadUntil(msg::kCallAccept, answer, 5000 * kSlowdown);
}

// A copy that answers calls takes the peer's: true once the copy has sent
// the peer `until` (its VideoReady or VoiceReady).
bool CallFromPeer(PhoneProcess& phone, WirePeer& peer, std::uint32_t until) {
    if (!phone.Start(Phone("yes")) || !phone.WaitForTrace("control listening")) return false;
    WireMessage m;
    return Dial(peer, kStranger, 15000) && peer.Send(msg::kCallRequest, "0" + kName) && peer.ReadUntil(until, m);
}

struct ConsentCase {
    const char* what;
    std::vector<std::string> messages;  // sent in this order after the connection is accepted
    std::string answer;                 // how the copy's boxes are answered
    std::string waitFor;                // trace text to wait for after the first message, if any
};

TEST(HostilePeer, NoFrameOrVoiceReachesACallerNobodyAccepted) {
    const std::string bandwidth(44, '\x7f');
    const ConsentCase cases[] = {
        {"ready messages only", {Framed(msg::kVideoReady), Framed(msg::kVoiceReady)}, "yes", ""},
        {"an accept without a request",
         {Framed(msg::kCallAccept, kName), Framed(msg::kBandwidth, bandwidth), Framed(msg::kVideoReady),
          Framed(msg::kVoiceReady), Framed(msg::kPeerVoiceOn)},
         "yes",
         ""},
        {"while the question is open, unanswered",
         {Framed(msg::kCallRequest, "0" + kName), Framed(msg::kVideoReady), Framed(msg::kVoiceReady)},
         "",
         "message box [통화 요청]"},
    };
    for (const ConsentCase& c : cases) {
        PhoneProcess phone;
        ASSERT_TRUE(phone.Start(Phone(c.answer)));
        ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
        MediaTrap trap(kStranger);
        ASSERT_TRUE(trap.Ready());
        WirePeer stranger;
        ASSERT_TRUE(Dial(stranger, kStranger, 5000)) << c.what;
        ASSERT_TRUE(phone.WaitForTrace(kWaitingConnection)) << phone.Trace();
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            ASSERT_TRUE(stranger.SendRaw(c.messages[i])) << c.what;
            if (i == 0 && !c.waitFor.empty()) {
                ASSERT_TRUE(phone.WaitForTrace(c.waitFor)) << phone.Trace();
            }
        }
        ASSERT_TRUE(phone.WaitForTraceCount("control received", static_cast<int>(c.messages.size()))) << phone.Trace();
        trap.Watch(2500);
        std::printf("%s: %d video connections (%ld bytes), %d voice datagrams reached the stranger\n", c.what,
                    trap.VideoConnections(), trap.videoBytes, trap.datagrams);
        EXPECT_EQ(trap.VideoConnections(), 0) << c.what;
        EXPECT_EQ(trap.datagrams, 0) << c.what;
        EXPECT_EQ(phone.CountInTrace("display state 3"), 0) << c.what;
        EXPECT_EQ(phone.CountInTrace("control sent 0x1006"), 0) << c.what;  // no VideoReady: no call was started
    }
}

// A stranger's request with the digit "1" answers nothing for a copy its
// user started plainly: the question is asked, no media flows, and the
// stranger's hang-up ends its connection and nothing else.
TEST(HostilePeer, AStrangersAutoRequestIsAskedAndItsHangUpEndsOnlyItsConnection) {
    PhoneProcess phone;
    ASSERT_TRUE(phone.Start(Phone("")));  // real boxes, which nobody answers
    ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
    MediaTrap trap(kStranger);
    ASSERT_TRUE(trap.Ready());
    WirePeer stranger;
    ASSERT_TRUE(Dial(stranger, kStranger, 5000));
    ASSERT_TRUE(stranger.Send(msg::kCallRequest, "1" + kName));
    ASSERT_TRUE(phone.WaitForTrace(e2e::kQuestion)) << phone.Trace();
    trap.Watch(3000);
    std::printf("a \"1\" request: %d video connections, %d video frames, %d voice datagrams reached the stranger\n",
                trap.VideoConnections(), trap.videoFrames, trap.datagrams);
    EXPECT_EQ(trap.VideoConnections(), 0);
    EXPECT_EQ(trap.datagrams, 0);
    EXPECT_EQ(phone.CountInTrace("display state 3"), 0);
    EXPECT_EQ(phone.CountInTrace("control sent 0x1004"), 0);  // no CallAccept

    ASSERT_TRUE(stranger.Send(msg::kHangUp));
    EXPECT_TRUE(stranger.WaitClosed(5000));
    ASSERT_TRUE(phone.WaitForTraceCount("control listening", 2)) << phone.Trace();
    Sleep(500);
    EXPECT_TRUE(Alive(phone.Pid()));
    EXPECT_TRUE(RealCallerGetsThrough(phone, 5000, false)) << phone.Trace();
}

// A caller's name that is markup goes into the real question box as its
// characters; a name of 500 characters is cut, and the box stays narrower
// than the screen (the headless screen is 800 pixels wide; an uncut name
// stretches the box to its edge).
TEST(HostilePeer, ACallersNameIsShownAsItsCharactersAndCutToFitTheScreen) {
    struct Case {
        const char* what;
        std::string name;   // UTF-8
        std::string shown;  // the name as the question shows it
    } cases[] = {
        {"markup", "<h1 style=\"color:red\">은행 보안팀</h1>", "<h1 style=\"color:red\">은행 보안팀</h1>"},
        {"500 characters", std::string(500, 'n'), "…"},
    };
    for (const Case& c : cases) {
        PhoneProcess phone;
        ASSERT_TRUE(phone.Start(Phone("")));  // real boxes
        ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
        WirePeer caller;
        ASSERT_TRUE(Dial(caller, kStranger, 5000));
        ASSERT_TRUE(caller.Send(msg::kCallRequest, "0" + text::ToWire(c.name)));
        ASSERT_TRUE(phone.WaitForTrace("message box shown ")) << phone.Trace();
        std::string trace = phone.Trace();
        std::size_t question = trace.find("message box [통화 요청] ");
        ASSERT_NE(question, std::string::npos) << trace;
        std::string line = trace.substr(question, trace.find("님으로부터", question) - question);
        EXPECT_NE(line.find(c.shown), std::string::npos) << c.what << ": " << line;
        int width = 0, height = 0;
        std::sscanf(trace.c_str() + trace.find("message box shown "), "message box shown %dx%d", &width, &height);
        std::printf("%s: the question box is %dx%d\n", c.what, width, height);
        EXPECT_GT(width, 0) << c.what;
        EXPECT_LT(width, 800) << c.what;
    }
}

struct FloodCase {
    const char* what;
    std::uint32_t type;
    std::string payload;
    bool inCall;         // the flood comes during a call the copy answered
    std::string answer;  // how the copy's boxes are answered
    int boxes;           // message boxes of the whole run, the call's question included
};

// 100,000 control messages of one type in one burst: the copy reads them
// all (or ends the call at the first, for HangUp), opens at most one box,
// stays alive and small, and takes the next real caller.
TEST(HostilePeer, FloodsOfControlMessagesLeaveTheCopyAliveSmallAndListening) {
#ifdef KOVANY_SANITIZED
    // A sanitizer build handles each message ten times slower or more, so it
    // gets a smaller burst; shadow memory and the freed-block quarantine
    // several times the footprint, and the bound still catches a flood that
    // grows.
    constexpr int kBurst = 20000;
    constexpr long kMemoryBoundKb = 400 * 1024;
#else
    constexpr int kBurst = 100000;
    constexpr long kMemoryBoundKb = 100 * 1024;
#endif
    const FloodCase cases[] = {
        {"call requests while the question is open", msg::kCallRequest, "0" + kName, false, "", 1},
        {"accepts nobody asked for", msg::kCallAccept, kName, false, "yes", 0},
        {"hang-ups in a call", msg::kHangUp, "", true, "yes", 2},
        {"voice indicators in a call", msg::kPeerVoiceOn, "", true, "yes", 1},
        {"video readiness in a call", msg::kVideoReady, "", true, "yes", 1},
    };
    for (const FloodCase& c : cases) {
        PhoneProcess phone;
        ASSERT_TRUE(phone.Start(Phone(c.answer)));
        ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
        WirePeer peer;
        ASSERT_TRUE(Dial(peer, kStranger, 5000)) << c.what;
        if (c.inCall) {
            ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
            ASSERT_TRUE(phone.WaitForTrace("display state 3")) << phone.Trace();
        }
        std::string one = Framed(c.type, c.payload), burst;
        burst.reserve(one.size() * kBurst);
        for (int i = 0; i < kBurst; ++i) burst += one;
        peer.SendRaw(burst);  // a hang-up ends the call on its first message and the rest is refused
        if (c.type == msg::kHangUp) {
            ASSERT_TRUE(phone.WaitForTraceCount("display state 0", 2, 60000)) << c.what;
        } else {
            ASSERT_TRUE(peer.Send(0x2000, "marker!")) << c.what;
            ASSERT_TRUE(phone.WaitForTrace("control received 0x2000 7", 60000)) << c.what;
        }
        ASSERT_TRUE(Alive(phone.Pid())) << c.what;
        long peakKb = e2e::StatusField(phone.Pid(), "VmHWM");  // the peak resident memory
        int boxes = phone.CountInTrace("message box [");
        std::printf("%s: peak memory %ld kB, %d message boxes\n", c.what, peakKb, boxes);
        EXPECT_LT(peakKb, kMemoryBoundKb) << c.what;
        EXPECT_EQ(boxes, c.boxes) << c.what;
        peer.Close();
        EXPECT_TRUE(RealCallerGetsThrough(phone, 15000, !c.answer.empty())) << c.what << "\n" << phone.Trace();
    }
}

// A connection that never sends a whole CallRequest waits 10 s and is
// closed, and the copy takes the next caller.
TEST(HostilePeer, ASilentConnectionIsClosedAfterItsTime) {
    struct Case {
        const char* what;
        bool dribble;  // one byte of a request every 2 s
    } cases[] = {{"silent", false}, {"one byte every 2 s", true}};
    for (const Case& c : cases) {
        PhoneProcess phone;
        ASSERT_TRUE(phone.Start(Phone("yes")));
        ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
        WirePeer stranger;
        ASSERT_TRUE(Dial(stranger, kStranger, 5000));
        ASSERT_TRUE(phone.WaitForTrace(kWaitingConnection)) << phone.Trace();
        QElapsedTimer held;
        held.start();
        std::string request = Framed(msg::kCallRequest, "0" + kName);
        std::atomic<bool> closed{false};
        std::thread dribbler([&] {
            for (std::size_t i = 0; c.dribble && i < request.size() && !closed.load(); ++i) {
                if (!stranger.SendRaw(request.substr(i, 1))) break;
                for (int ms = 0; ms < 2000 && !closed.load(); ms += 50) Sleep(50);
            }
        });
        bool wasClosed = stranger.WaitClosed(13000 * kSlowdown);
        double seconds = held.elapsed() / 1000.0;
        closed.store(true);
        dribbler.join();
        std::printf("%s: the connection was closed after %.1f s\n", c.what, seconds);
        EXPECT_TRUE(wasClosed) << c.what;
        EXPECT_GE(seconds, 9.5) << c.what;
        EXPECT_TRUE(RealCallerGetsThrough(phone, 5000)) << c.what << "\n" << phone.Trace();
    }
}

// Eight strangers that connect, say nothing and connect again the moment
// they are closed never keep a real caller out: once they have all been
// closed and are back, it still gets through at once.
TEST(HostilePeer, ARealCallerGetsThroughBesideEightStrangersThatReconnectAtOnce) {
    PhoneProcess phone;
    ASSERT_TRUE(phone.Start(Phone("yes")));
    ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
    std::atomic<bool> done{false};
    std::atomic<int> connections{0};
    std::vector<std::thread> strangers;
    for (int s = 0; s < 8; ++s) {
        strangers.emplace_back([&] {
            while (!done.load()) {
                WirePeer stranger;
                if (!stranger.Connect(kStranger, kPhone, port::kControl)) {
                    Sleep(5);
                    continue;
                }
                ++connections;
                while (!done.load() && !stranger.WaitClosed(50)) {
                }
            }
        });
    }
    // Every stranger has been closed after its 10 s and is back.
    ASSERT_TRUE(e2e::WaitUntil([&] { return connections.load() >= 16; }, 15000 * kSlowdown)) << phone.Trace();
    Sleep(100);
    QElapsedTimer clock;
    clock.start();
    bool through = RealCallerGetsThrough(phone, 5000);
    double seconds = clock.elapsed() / 1000.0;
    done.store(true);
    for (std::thread& t : strangers) t.join();
    std::printf("a real caller got through in %.3f s beside 8 reconnecting strangers (%d connections)\n", seconds,
                connections.load());
    EXPECT_TRUE(through) << phone.Trace();
    EXPECT_LT(seconds, 2.0 * kSlowdown);
}

// 120 ms of a 440 Hz tone as the three GSM 06.10 blocks of one voice delivery.
std::vector<unsigned char> ToneDelivery(Gsm610Codec& coder, long& phase) {
    std::vector<unsigned char> delivery(3 * Gsm610Codec::kBlockBytes);
    std::int16_t samples[Gsm610Codec::kBlockSamples];
    for (int block = 0; block < 3; ++block) {
        for (auto& sample : samples) sample = std::int16_t(8000 * std::sin(2 * M_PI * 440 * (phase++) / 8000.0));
        coder.Encode(samples, delivery.data() + block * Gsm610Codec::kBlockBytes);
    }
    return delivery;
}

// Share of the 20 ms windows between from and to (seconds after `start`, a
// sample index) in which the tone is heard.
double ShareHeard(const speech::Samples& played, long start, double from, double to) {
    constexpr long kWindow = 160;
    long first = start + long(from * 8000), last = start + long(to * 8000);
    int windows = 0, heard = 0;
    for (long at = first; at + kWindow <= last && at + kWindow <= long(played.size()); at += kWindow, ++windows) {
        double energy = 0;
        for (long i = at; i < at + kWindow; ++i) energy += double(played[i]) * played[i];
        if (std::sqrt(energy / kWindow) > 1000) ++heard;
    }
    return windows ? double(heard) / windows : 0;
}

// The peer sends a tone as voice, 120 ms a datagram, from its own voice
// port or from any port (the sender may use any local port), while
// strangers flood the phone's voice port; what the phone plays into its WAV
// file shows how much of the peer's voice it kept.
TEST(HostilePeer, ThePeersVoiceFromAnyPortKeepsPlayingUnderAStrangersFlood) {
    struct Phase {
        const char* what;
        const char* from;    // flooding address, null: no flood
        std::uint16_t port;  // flooding port
        int perSecond;
        double minShare;  // of the peer's voice played
    } phases[] = {
        {"no flood", nullptr, 0, 0, 0.9},
        {"a stranger's 1,000/s", "127.0.0.4", 7000, 1000, 0.9},
        {"a stranger's 50,000/s", "127.0.0.4", 7000, 50000, 0.8},
        {"50,000/s from the peer's address, another port", kStranger, 7000, 50000, 0.8},
        {"after the floods", nullptr, 0, 0, 0.9},
    };
    struct Talker {
        const char* what;
        std::uint16_t port;  // the peer's sending port, 0: one the system picks
    } talkers[] = {{"voice from the peer's voice port", 6120}, {"voice from an ephemeral port", 0}};
    constexpr double kPhaseSeconds = 2.0;
    for (const Talker& t : talkers) {
        QTemporaryDir dir;
        const std::string heard = dir.path().toStdString() + "/heard.wav";
        PhoneProcess::Options options = Phone("yes");
        options.settings["AUDIOINFO/OutputDevice"] = "wav:" + heard;
        PhoneProcess phone;
        ASSERT_TRUE(phone.Start(options));
        ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
        WirePeer peer;
        ASSERT_TRUE(Dial(peer, kStranger, 5000));
        ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
        WireMessage m;
        ASSERT_TRUE(peer.ReadUntil(msg::kVoiceReady, m)) << phone.Trace();  // the phone's receiver is bound

        DatagramPeer voice(kStranger, t.port, kPhone, 6121);  // to the callee's voice port
        ASSERT_TRUE(voice.Ready()) << t.what;
        std::atomic<bool> done{false};
        std::thread talker([&] {
            Gsm610Codec coder;
            long phase = 0;
            QElapsedTimer clock;
            clock.start();
            for (long n = 0; !done.load(); ++n) {
                while (clock.elapsed() < n * 120) Sleep(1);
                auto delivery = ToneDelivery(coder, phase);
                voice.Send(Framed(msg::kVoiceFrame, std::string(delivery.begin(), delivery.end()),
                                  std::uint32_t(1000 + clock.elapsed())));
            }
        });
        const std::string junk(195, '\0');
        for (const Phase& p : phases) {
            QElapsedTimer clock;
            clock.start();
            if (!p.from) {
                Sleep(int(kPhaseSeconds * 1000));
                continue;
            }
            DatagramPeer flood(p.from, p.port, kPhone, 6121);
            ASSERT_TRUE(flood.Ready()) << p.what;
            for (long sent = 0; clock.elapsed() < kPhaseSeconds * 1000;) {
                for (long due = clock.elapsed() * p.perSecond / 1000; sent < due; ++sent) {
                    flood.Send(Framed(msg::kVoiceFrame, junk, std::uint32_t(sent)));
                }
                std::this_thread::yield();
            }
        }
        done.store(true);
        talker.join();
        phone.Signal(SIGTERM);
        ASSERT_TRUE(phone.WaitForExit(10000)) << phone.Trace();

        speech::Samples played = speech::ReadWav(heard);
        long start = 0;
        while (start < long(played.size()) && std::abs(played[start]) < 1000) ++start;
        ASSERT_LT(start, long(played.size())) << t.what << ": nothing of the peer's voice was played";
        for (std::size_t i = 0; i < std::size(phases); ++i) {
            // The first 0.5 s of each phase is left out: a flood's start and
            // end need not fall on the sender's clock to the millisecond, and
            // the voice is to be back within that after a flood.
            double share = ShareHeard(played, start, i * kPhaseSeconds + 0.5, (i + 1) * kPhaseSeconds);
            std::printf("%s, %s: %.0f %% of the peer's voice played\n", t.what, phases[i].what, share * 100);
            EXPECT_GE(share, phases[i].minShare) << t.what << ", " << phases[i].what;
        }
    }
}

// A peer's Bandwidth record with no video budget stops our video for its
// call only: the next call, whose peer announces nothing, has pictures.
TEST(HostilePeer, ABandwidthWithoutVideoBudgetStopsTheVideoOfItsCallOnly) {
    PhoneProcess phone;
    ASSERT_TRUE(phone.Start(Phone("yes")));
    ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
    struct Call {
        const char* what;
        bool noBudget;
    } calls[] = {{"a call whose peer announces a video budget of 0", true},
                 {"the next call, whose peer announces nothing", false}};
    int call = 0;
    for (const Call& c : calls) {
        ++call;
        MediaTrap trap(kStranger);
        ASSERT_TRUE(trap.Ready());
        WirePeer peer;
        ASSERT_TRUE(Dial(peer, kStranger, 15000)) << c.what;
        ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
        WireMessage m;
        ASSERT_TRUE(peer.ReadUntil(msg::kVoiceReady, m)) << phone.Trace();
        if (c.noBudget) {
            std::string record(44, '\0');  // every word 0, the video budget included
            ASSERT_TRUE(peer.Send(msg::kBandwidth, record));
        }
        ASSERT_TRUE(peer.Send(msg::kVideoReady));
        trap.Watch(3000);
        std::printf("%s: %d video frames in 3 s\n", c.what, trap.videoFrames);
        EXPECT_EQ(trap.VideoConnections(), 1) << c.what;
        if (c.noBudget) {
            EXPECT_EQ(trap.videoFrames, 0) << c.what;
            // Nothing is coded for nothing, and the status says own video is not sent.
            EXPECT_EQ(phone.CountInTrace("coding held"), 1) << phone.Trace();
            EXPECT_EQ(phone.CountInTrace("bytes dropped"), 0) << phone.Trace();
            EXPECT_EQ(LastVideoFlags(phone) & 1, 0) << phone.Trace();
        } else {
            EXPECT_GT(trap.videoFrames, 5) << c.what;
        }
        ASSERT_TRUE(peer.Send(msg::kHangUp));
        ASSERT_TRUE(phone.WaitForTraceCount("control listening", call + 1)) << phone.Trace();
    }
}

// The peer closes the copy's video connection in a call: the copy connects
// again and starts the new connection with the format, then a key frame
// (stamp 0); the status shows own video not sent until it is up. When the
// peer stops listening, three attempts fail and the status stays so.
TEST(HostilePeer, AVideoConnectionThePeerClosedIsMadeAgainStartingWithFormatAndKeyFrame) {
    PhoneProcess phone;
    WirePeer peer;
    ASSERT_TRUE(CallFromPeer(phone, peer, msg::kVoiceReady)) << phone.Trace();
    auto video = std::make_unique<WirePeer>();
    ASSERT_TRUE(video->Listen(kStranger, port::kVideo));
    ASSERT_TRUE(peer.Send(msg::kVideoReady));
    for (int connection = 1; connection <= 2; ++connection) {
        SCOPED_TRACE(connection);
        ASSERT_TRUE(video->Accept(10000 * kSlowdown)) << phone.Trace();
        WireMessage format, first, second;
        ASSERT_TRUE(video->Read(format, 5000 * kSlowdown));
        EXPECT_EQ(format.type, msg::kVideoFormat);
        ASSERT_TRUE(video->Read(first, 5000 * kSlowdown));
        EXPECT_TRUE(IsKeyFrame(first));
        EXPECT_EQ(first.stamp, 0u);
        ASSERT_TRUE(video->Read(second, 5000 * kSlowdown));
        EXPECT_EQ(second.stamp, 1u);
        EXPECT_TRUE(e2e::WaitUntil([&] { return LastVideoFlags(phone) == 1; }, 2000)) << phone.Trace();
        video->Close();
        EXPECT_TRUE(phone.WaitForTraceCount("video connection ended: connecting again", connection)) << phone.Trace();
        // Not sent while the new connection is made (it comes up at once here).
        EXPECT_TRUE(phone.WaitForTraceCount("status video flags 0", connection)) << phone.Trace();
    }
    video.reset();  // nobody listens any more
    EXPECT_TRUE(phone.WaitForTrace("video connect to 127.0.0.3:6110 failed", 10000 * kSlowdown)) << phone.Trace();
    EXPECT_EQ(LastVideoFlags(phone), 0) << phone.Trace();
    EXPECT_TRUE(peer.Send(msg::kHangUp));
    EXPECT_TRUE(phone.WaitForTraceCount("control listening", 2)) << phone.Trace();
}

// The call's peer may open a new video connection after its previous one
// ended, however it ended, and its pictures start again.
TEST(HostilePeer, ThePeerReconnectsItsVideoAfterItsConnectionEnded) {
    struct Case {
        const char* what;
        bool oversized;  // the connection ends with a message too long to take
    } cases[] = {{"after an oversized message", true}, {"after the peer closed it", false}};
    PhoneProcess phone;
    WirePeer peer;
    ASSERT_TRUE(CallFromPeer(phone, peer, msg::kVideoReady)) << phone.Trace();  // the phone listens on 6110
    std::string format(16, '\0');
    PutLe32(reinterpret_cast<unsigned char*>(format.data()), 1);
    PutLe32(reinterpret_cast<unsigned char*>(format.data()) + 4, 176);
    PutLe32(reinterpret_cast<unsigned char*>(format.data()) + 8, 144);
    PutLe32(reinterpret_cast<unsigned char*>(format.data()) + 12, 0x4356584B);  // "KXVC"
    int streams = 0;
    for (const Case& c : cases) {
        WirePeer video;
        ASSERT_TRUE(Dial(video, kStranger, 5000, port::kVideo)) << c.what;
        ASSERT_TRUE(video.Send(msg::kVideoFormat, format)) << c.what;
        ASSERT_TRUE(phone.WaitForTraceCount("video peer stream 176x144", ++streams)) << c.what << phone.Trace();
        if (c.oversized) {
            unsigned char header[kPacketHeaderSize];
            PacketHeader{300000, msg::kVideoFrame, 0}.Encode(header);
            ASSERT_TRUE(video.SendRaw(std::string(reinterpret_cast<char*>(header), sizeof header)));
            EXPECT_TRUE(video.WaitClosed()) << c.what;
        } else {
            video.Close();
        }
        WirePeer again;
        ASSERT_TRUE(Dial(again, kStranger, 5000, port::kVideo)) << c.what << phone.Trace();
        ASSERT_TRUE(again.Send(msg::kVideoFormat, format)) << c.what;
        EXPECT_TRUE(phone.WaitForTraceCount("video peer stream 176x144", ++streams)) << c.what << phone.Trace();
    }
}

}  // namespace

// Two real copies of the phone carry speech both ways during a call: each
// side records from a WAV file and plays into one, and what each side plays
// is the other side's speech. Voice datagrams on the loopback interface are
// counted when the test may open a packet socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/audio/SpeechMatch.h"
#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

// Counts UDP datagrams of one size to the voice ports on the loopback interface.
class VoiceDatagramCounter {
public:
    explicit VoiceDatagramCounter(int udpLength) : udpLength_(udpLength) {
        fd_ = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
        if (fd_ < 0) return;
        sockaddr_ll local{};
        local.sll_family = AF_PACKET;
        local.sll_protocol = htons(ETH_P_IP);
        local.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~VoiceDatagramCounter() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool Works() const { return fd_ >= 0; }
    int To(int port) const { return Of(port).count.load(); }
    // Datagrams per second between the first and the last one seen.
    double RateTo(int port) const {
        const Flow& flow = Of(port);
        int count = flow.count.load();
        double span = (flow.lastMs.load() - flow.firstMs.load()) / 1000.0;
        return count > 1 && span > 0 ? (count - 1) / span : 0.0;
    }

private:
    void Run() {
        unsigned char packet[2048];
        while (running_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            sockaddr_ll from{};
            socklen_t size = sizeof from;
            long got = ::recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (got < static_cast<long>(sizeof(iphdr) + sizeof(udphdr)) || from.sll_pkttype == PACKET_OUTGOING) continue;
            const auto* ip = reinterpret_cast<const iphdr*>(packet);
            if (ip->protocol != IPPROTO_UDP) continue;
            const auto* udp = reinterpret_cast<const udphdr*>(packet + ip->ihl * 4);
            if (ntohs(udp->len) != sizeof(udphdr) + udpLength_) continue;
            int port = ntohs(udp->dest);
            if (port != 6120 && port != 6121) continue;
            Flow& flow = Of(port);
            long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch()).count();
            if (flow.count++ == 0) flow.firstMs = now;
            flow.lastMs = now;
        }
    }
    int fd_ = -1;
    const int udpLength_;
    std::atomic<bool> running_{true};
    struct Flow {  // written by the counting thread, read by the test
        std::atomic<int> count{0};
        std::atomic<long> firstMs{0}, lastMs{0};
    };
    Flow& Of(int port) { return port == 6120 ? toCaller_ : toCallee_; }
    const Flow& Of(int port) const { return port == 6120 ? toCaller_ : toCallee_; }
    Flow toCaller_, toCallee_;
    std::thread thread_;
};

PhoneProcess::Options Side(const std::string& address, const std::string& input, const std::string& output,
                           const std::string& commandLine = {}) {
    PhoneProcess::Options options;
    options.commandLine = commandLine;
    options.settings = {
        {"NETWORKINFO/LocalAddress", address},
        {"USERINFO/RunCount", "1"},
        {"AUDIOINFO/InputDevice", "wav:" + input},
        {"AUDIOINFO/OutputDevice", "wav:" + output},
    };
    return options;
}

TEST(VoiceCall, EachCopyPlaysTheOtherCopysSpeech) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string speechA = speech::MakeSpeech(d, "a", "one two three four five six");
    std::string speechB = speech::MakeSpeech(d, "b", "the quick brown fox jumps over");
    ASSERT_FALSE(speechA.empty() || speechB.empty()) << "espeak-ng and sox are needed";
    const std::string heardByA = d + "/heard-by-a.wav", heardByB = d + "/heard-by-b.wav";

    VoiceDatagramCounter counter(12 + 195);
    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(Side("127.0.0.3", speechB, heardByB)));
    ASSERT_TRUE(callee.WaitForTrace("control listening")) << callee.Trace();
    PhoneProcess caller;
    ASSERT_TRUE(caller.Start(Side("127.0.0.2", speechA, heardByA, "FD,127.0.0.3")));

    // Each side's voice starts and the other side hears of it.
    for (PhoneProcess* side : {&caller, &callee}) {
        EXPECT_TRUE(side->WaitForTrace("control sent 0x100d 0")) << side->Trace();
        EXPECT_TRUE(side->WaitForTrace("control received 0x100d 0")) << side->Trace();
    }
    speech::Samples sentA = speech::ReadWav(speechA), sentB = speech::ReadWav(speechB);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(sentA.size(), sentB.size()) / 8 + 1000));
    int toCallee = counter.To(6121), toCaller = counter.To(6120);
    double rateToCallee = counter.RateTo(6121), rateToCaller = counter.RateTo(6120);

    // The hang-up stops the callee's voice, and it announces PeerVoiceOff.
    caller.Signal(SIGTERM);
    EXPECT_TRUE(callee.WaitForTrace("control received 0x1002 0")) << callee.Trace();
    EXPECT_TRUE(callee.WaitForTrace("control sent 0x100e 0")) << callee.Trace();
    EXPECT_TRUE(caller.WaitForExit(10000)) << caller.Trace();
    EXPECT_TRUE(callee.WaitForExit(10000)) << callee.Trace();

    struct Direction {
        const char* name;
        const speech::Samples& sent;
        std::string heard;
    };
    for (const Direction& way : {Direction{"caller to callee", sentA, heardByB},
                                 Direction{"callee to caller", sentB, heardByA}}) {
        speech::Match match = speech::MatchSpeech(speech::GsmRoundTrip(way.sent), speech::ReadWav(way.heard));
        EXPECT_GE(match.correlation, 0.8) << way.name;
        std::printf("%s: speech match %.3f\n", way.name, match.correlation);
    }
    if (counter.Works()) {
        EXPECT_GT(toCallee, 0);
        EXPECT_GT(toCaller, 0);
        std::printf("VoiceFrame datagrams of 195 payload bytes per second: %.2f to the callee, %.2f to the caller\n",
                    rateToCallee, rateToCaller);
    } else {
        std::printf("no packet socket here: datagrams not counted\n");
    }
}

}  // namespace

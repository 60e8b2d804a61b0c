// Two real copies of the phone carry speech both ways during a call: each
// side records from a WAV file and plays into one, and what each side plays
// is the other side's speech. Voice datagrams on the loopback interface are
// counted when the test may open a packet socket.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/audio/SpeechMatch.h"
#include "tests/e2e/LoopbackCapture.h"
#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

constexpr int kVoiceDatagram = 12 + 195;  // header and three GSM blocks

bool IsVoiceFrame(const e2e::CapturedPacket& p) {
    return e2e::BetweenPhones(p) && p.protocol == IPPROTO_UDP && p.payload == kVoiceDatagram &&
           (p.destinationPort == 6120 || p.destinationPort == 6121);
}

struct VoiceFlow {
    int count = 0;
    double perSecond = 0;  // between the first and the last datagram
};

VoiceFlow FlowTo(const std::vector<e2e::CapturedPacket>& packets, int port) {
    VoiceFlow flow;
    long first = 0, last = 0;
    for (const auto& p : packets) {
        if (p.destinationPort != port) continue;
        if (flow.count++ == 0) first = p.timeMs;
        last = p.timeMs;
    }
    if (flow.count > 1 && last > first) flow.perSecond = (flow.count - 1) * 1000.0 / (last - first);
    return flow;
}

PhoneProcess::Options Side(const std::string& address, const std::string& input, const std::string& output,
                           const std::string& commandLine = {}) {
    PhoneProcess::Options options = PhoneProcess::At(address, commandLine);
    options.settings["AUDIOINFO/InputDevice"] = "wav:" + input;
    options.settings["AUDIOINFO/OutputDevice"] = "wav:" + output;
    // What each side plays is compared sample by sample with what the other
    // recorded, so the voice goes uncleaned here; the echo test covers it.
    options.settings["AUDIOINFO/EchoCancel"] = "0";
    options.settings["AUDIOINFO/NoiseSuppress"] = "0";
    return options;
}

TEST(VoiceCall, EachCopyPlaysTheOtherCopysSpeech) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string speechA = speech::MakeSpeech(d, "a", "one two three four five six");
    std::string speechB = speech::MakeSpeech(d, "b", "the quick brown fox jumps over");
    ASSERT_FALSE(speechA.empty() || speechB.empty()) << "espeak-ng and sox are needed";
    const std::string heardByA = d + "/heard-by-a.wav", heardByB = d + "/heard-by-b.wav";

    e2e::LoopbackCapture capture(IsVoiceFrame);
    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(Side("127.0.0.3", speechB, heardByB, "FD")));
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
    auto voice = capture.Packets();
    VoiceFlow toCallee = FlowTo(voice, 6121), toCaller = FlowTo(voice, 6120);

    // The callee switches its voice off in the settings during the call:
    // its voice stops and the caller hears PeerVoiceOff.
    callee.WriteSetting("USERINFO/UseAudio", "1");
    ASSERT_TRUE(callee.Command("1009"));
    EXPECT_TRUE(callee.WaitForTrace("control sent 0x100e 0")) << callee.Trace();
    EXPECT_TRUE(caller.WaitForTrace("control received 0x100e 0")) << caller.Trace();

    caller.Signal(SIGTERM);
    EXPECT_TRUE(callee.WaitForTrace("control received 0x1002 0")) << callee.Trace();
    EXPECT_TRUE(caller.WaitForExit(10000)) << caller.Trace();
    EXPECT_TRUE(callee.WaitForExit(10000)) << callee.Trace();

    struct Direction {
        const char* name;
        const speech::Samples& sent;
        std::string heard;
    };
    for (const Direction& way :
         {Direction{"caller to callee", sentA, heardByB}, Direction{"callee to caller", sentB, heardByA}}) {
        speech::Match match =
            speech::MatchSpeech(speech::GsmRoundTrip(way.sent), speech::ReadWav(way.heard), speech::kPlayerSlipMs);
        EXPECT_GE(match.correlation, 0.8) << way.name;
        std::printf("%s: speech match %.3f\n", way.name, match.correlation);
    }
    if (capture.Works()) {
        // One delivery of 120 ms each: 8 1/3 datagrams a second each way.
        EXPECT_NEAR(toCallee.perSecond, 1000.0 / 120, 0.5);
        EXPECT_NEAR(toCaller.perSecond, 1000.0 / 120, 0.5);
        std::printf("VoiceFrame datagrams of 195 payload bytes per second: %.2f to the callee, %.2f to the caller\n",
                    toCallee.perSecond, toCaller.perSecond);
    } else {
        std::printf("no packet socket here: datagrams not counted\n");
    }
}

}  // namespace

#include "tests/e2e/ShapedVoicePeer.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "platform/TextCodec.h"
#include "tests/e2e/PhoneProcess.h"
#include "tests/fakes/WirePeer.h"
#include "wire/PacketHeader.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeliveryMs = 120;
constexpr int kDeliveryBytes = 195;  // three 65-byte blocks
constexpr std::uint32_t kFirstStamp = 500000;
constexpr int kLeadInMs = 300;  // between the phone's "voice ready" and the clip's start
constexpr int kTailMs = 800;    // after the last datagram, for the phone to play what it holds (at most 420 ms)

// When datagram n leaves a sender that sends each delivery once recorded.
double RecordedAt(int n) { return (n + 1) * double(kDeliveryMs); }

// `wanted` distinct runs of `burst` datagrams among [first, last), none
// touching another.
std::vector<bool> PickRuns(int count, int wanted, int burst, std::mt19937& random) {
    std::vector<bool> picked(std::size_t(count), false);
    const int first = 3, last = count - burst - 1;
    for (int tries = 0; wanted > 0 && tries < 100000 && last > first; ++tries) {
        int at = std::uniform_int_distribution<int>(first, last - 1)(random);
        bool free = true;
        for (int i = at - 1; i <= at + burst; ++i) free = free && !picked[std::size_t(i)];
        if (!free) continue;
        for (int i = at; i < at + burst; ++i) picked[std::size_t(i)] = true;
        --wanted;
    }
    return picked;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

std::vector<Departure> Schedule(const LineShape& shape, int datagrams) {
    std::mt19937 random(shape.seed);
    // Lost and reordered datagrams are counted exactly, so a short clip
    // loses the share it is meant to.
    int lostRuns = int(shape.lossShare * datagrams / std::max(1, shape.burst) + 0.5);
    std::vector<bool> lost = PickRuns(datagrams, lostRuns, std::max(1, shape.burst), random);
    std::vector<bool> behind = PickRuns(datagrams, int(shape.reorderShare * datagrams + 0.5), 1, random);
    std::uniform_real_distribution<double> jitter(0, shape.jitterMs);
    std::vector<Departure> out;
    for (int n = 0; n < datagrams; ++n) {
        if (lost[std::size_t(n)]) continue;
        double at = RecordedAt(n);
        if (at >= shape.jitterFromMs && at < shape.jitterToMs) at += jitter(random);
        if (behind[std::size_t(n)] && n + 1 < datagrams && !lost[std::size_t(n + 1)]) at = RecordedAt(n + 1) + 1;
        if (shape.stallAtMs >= 0 && at >= shape.stallAtMs && at < shape.stallAtMs + shape.stallMs) {
            at = shape.stallAtMs + shape.stallMs + n * 0.01;  // delivered at once, in order
        }
        out.push_back({n, at});
    }
    std::stable_sort(out.begin(), out.end(), [](const Departure& a, const Departure& b) { return a.atMs < b.atMs; });
    return out;
}

PlayedVoice SendOverShapedLine(const ShapedCall& call, const speech::Samples& clip, const LineShape& shape) {
    PlayedVoice result;
    std::vector<unsigned char> blocks = speech::SoxGsmBlocks(clip);
    if (blocks.empty()) {
        result.error = "sox could not code the clip";
        return result;
    }
    const int datagrams = int(blocks.size() / kDeliveryBytes);
    const std::string heard = call.folder + "/heard.wav";

    PhoneProcess::Options options = PhoneProcess::At(call.phoneAddress);
    if (!call.program.empty()) options.program = call.program;
    options.settings["USERINFO/UseVideo"] = "0";
    options.settings["USERINFO/CAPTUREDRIVER"] = "Test pattern";
    options.settings["AUDIOINFO/OutputDevice"] = "wav:" + heard;
    // Played and sent speech are compared sample by sample.
    options.settings["AUDIOINFO/EchoCancel"] = "0";
    options.settings["AUDIOINFO/NoiseSuppress"] = "0";
    PhoneProcess phone;
    if (!phone.Start(options) || !phone.WaitForTrace("control listening")) {
        result.error = "the phone did not start: " + phone.Trace();
        return result;
    }
    testing_support::WirePeer control;
    bool dialled = WaitUntil(
        [&] {
            if (control.Connect(call.peerAddress, call.phoneAddress, port::kControl)) return true;
            control.Close();
            return false;
        },
        5000, 50);
    testing_support::WireMessage message;
    if (!dialled || !control.Send(msg::kCallRequest, "0" + text::ToWire("바보")) ||
        !control.ReadUntil(msg::kVoiceReady, message)) {
        result.error = "the phone did not take the call: " + phone.Trace();
        return result;
    }
    // The phone's player, and with it its output file's clock, started
    // just before it said its voice receiver is ready.
    Clock::time_point ready = Clock::now();
    testing_support::DatagramPeer voice(call.peerAddress, call.voicePort, call.phoneAddress, port::kVoice + 1);
    if (!voice.Ready()) {
        result.error = "cannot open the peer's voice socket";
        return result;
    }
    Clock::time_point clipStart = ready + std::chrono::milliseconds(kLeadInMs);
    for (const Departure& d : Schedule(shape, datagrams)) {
        std::this_thread::sleep_until(clipStart + std::chrono::microseconds(long(d.atMs * 1000)));
        std::string payload(reinterpret_cast<const char*>(blocks.data()) + d.datagram * kDeliveryBytes, kDeliveryBytes);
        voice.Send(
            testing_support::Framed(msg::kVoiceFrame, payload, kFirstStamp + std::uint32_t(RecordedAt(d.datagram))));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kTailMs));
    control.Send(msg::kHangUp);
    phone.Signal(SIGTERM);
    if (!phone.WaitForExit(10000)) {
        result.error = "the phone did not exit: " + phone.Trace();
        return result;
    }
    result.played = speech::ReadWav(heard);
    result.originMs = Ms(ready - clipStart);
    result.ok = !result.played.empty();
    if (!result.ok) result.error = "the phone played nothing";
    return result;
}

VoiceScore ScoreVoice(const speech::Samples& reference, const PlayedVoice& voice, int earlyMs, int lateMs) {
    constexpr int kPerMs = 8;
    constexpr int kPieceMs = 1500;
    constexpr int kLongestDelayMs = 2500;
    VoiceScore score;
    score.correlation = speech::MatchSpeech(reference, voice.played, 150).correlation;
    score.holes = speech::FindHoles(voice.played);
    score.clicks = speech::CountClicks(voice.played);
    // Each delivery of the piece found on its own (a player that runs dry
    // between deliveries shifts each one), the median taken.
    auto delayAt = [&](int fromMs) {
        constexpr long kDelivery = 960;
        long earliest = std::max(0L, long(-voice.originMs * kPerMs));  // the played file starts at originMs
        std::vector<long> lags;
        for (long at = long(fromMs) * kPerMs;
             at + kDelivery <= long(fromMs + kPieceMs) * kPerMs && at + kDelivery <= long(reference.size());
             at += kDelivery) {
            long lag = speech::LagOf(reference, at, at + kDelivery, voice.played, earliest,
                                     earliest + long(kLongestDelayMs) * kPerMs);
            if (lag >= 0) lags.push_back(lag);
        }
        if (lags.empty()) return -1.0;
        std::nth_element(lags.begin(), lags.begin() + long(lags.size() / 2), lags.end());
        return voice.originMs + double(lags[lags.size() / 2]) / kPerMs;
    };
    score.delayEarlyMs = delayAt(earlyMs);
    score.delayLateMs = delayAt(lateMs);
    return score;
}

}  // namespace e2e

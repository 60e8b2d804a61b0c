// The echo path against the simulated room, computed as fast as it goes
// (the order of a call: the far-end block is shown to the echo path as the
// player hands it to the driver, the microphone's block is cleaned once it
// has been captured in full). Two tables: rooms of 40, 120 and 200 ms whose
// drivers report the delay exactly, and the 120 ms room as real drivers and
// rooms show it (a reported delay off by -60..+100 ms, a room that rings for
// 300 ms, sound clocks drifting by 100 ppm each way through a minute-long
// call). Each row prints
//   ERLE: energy of the echo in the sent signal without the canceller over
//         with it, after the first 2 s, far-end speech only;
//   double talk: normalised correlation of the sent signal with the
//         near-end speech while both talk (the microphone's own figure beside
//         it), and with what is sent of the near-end speech alone (the same
//         processing without a far end: what double talk itself costs);
//   CPU: seconds of CPU the echo path adds per second of call;
//   and for each engine the delay it adds to the near-end voice (the lag of
//   the sent signal behind the near-end speech, no far end talking).
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/audio/SpeechMatch.h"
#include "tests/fakes/RoomRun.h"

namespace {

constexpr std::size_t kConverged = 2 * 8000;  // samples
constexpr int kNearStart = 3 * 8000;          // the near end starts talking at 3 s
constexpr double kDriftCallSeconds = 60;

double Db(double ratio) { return 10 * std::log10(ratio); }

struct Setting {
    const char* name;
    VoiceProcessor::Options options;
    VoiceProcessor::Engine engine;
};

// One row: the far end talks throughout, the near end from nearStart on.
void PrintRow(const Setting& setting, const std::string& room, const Room::Acoustics& acoustics,
              const speech::Samples& far, const speech::Samples& near, int nearStart) {
    const std::size_t nearEnd = std::min<std::size_t>(nearStart + near.size(), far.size());
    const speech::Samples silence(far.size(), 0);
    room_run::Result farOnly = room_run::Run(far, {}, 0, acoustics, setting.options, setting.engine);
    double erle = Db(room_run::Energy(farOnly.echo, kConverged) / room_run::Energy(farOnly.sent, kConverged));
    room_run::Result both = room_run::Run(far, near, nearStart, acoustics, setting.options, setting.engine);
    double kept = room_run::Correlation(both.sent, both.nearSpeech, nearStart, nearEnd);
    double heard = room_run::Correlation(both.microphone, both.nearSpeech, nearStart, nearEnd);
    room_run::Result nearOnly = room_run::Run(silence, near, nearStart, acoustics, setting.options, setting.engine);
    double likeAlone = room_run::Correlation(both.sent, nearOnly.sent, nearStart, nearEnd, 0);
    double cpu = (farOnly.cpuSeconds + both.cpuSeconds) / (2.0 * far.size() / 8000);
    std::printf("%-28s %-22s %9.1f %9.3f %9.3f %9.3f %12.5f\n", setting.name, room.c_str(), erle, kept, heard,
                likeAlone, cpu);
}

std::string Exact(const Room::Acoustics& a) {
    return std::to_string(a.delayMs) + " ms " + std::to_string(static_cast<int>(a.attenuationDb)) + " dB";
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    speech::Samples far = speech::ReadWav(speech::MakeSpeech(
        d, "far",
        "one two three four five six seven eight nine ten. The weather today is cold and clear, with a light wind "
        "from the north. Tomorrow we expect some snow in the mountains and rain near the coast."));
    speech::Samples near = speech::ReadWav(speech::MakeSpeech(
        d, "near", "the quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore."));
    if (far.empty() || near.empty()) {
        std::fprintf(stderr, "echo_bench: espeak-ng and sox are needed\n");
        return 1;
    }
    // A minute of far-end talk for the drifting clocks, the near end
    // talking in its last seconds, when the drift has added up.
    speech::Samples longFar;
    while (longFar.size() < kDriftCallSeconds * 8000) longFar.insert(longFar.end(), far.begin(), far.end());
    const int longNearStart = static_cast<int>(longFar.size() - near.size() - 8000);

    const double seconds = static_cast<double>(far.size()) / 8000;
    std::printf(
        "echo path in a simulated room, %.1f s of far-end speech (%.0f s with drifting clocks); goals: ERLE >= 25 "
        "dB,\ndouble talk >= 0.90, CPU <= 0.005 s per call-second\n",
        seconds, longFar.size() / 8000.0);
    std::printf("%-28s %-22s %9s %9s %9s %9s %12s\n", "processing", "room", "ERLE dB", "dbl talk", "(mic)", "(alone)",
                "CPU s/s");
    using Engine = VoiceProcessor::Engine;
    const Setting settings[] = {Setting{"WebRTC: cancel + suppress", {true, true}, Engine::WebRtc},
                                Setting{"WebRTC: cancel only", {true, false}, Engine::WebRtc},
                                Setting{"Speex: cancel + suppress", {true, true}, Engine::Speex},
                                Setting{"Speex: cancel only", {true, false}, Engine::Speex}};
    for (const Setting& setting : settings) {
        const speech::Samples silence(far.size(), 0);
        room_run::Result alone = room_run::Run(silence, near, kNearStart, {120, -6}, setting.options, setting.engine);
        int lag = 0;
        room_run::Correlation(alone.sent, alone.nearSpeech, kNearStart,
                              std::min<std::size_t>(kNearStart + near.size(), far.size()), 480, &lag);
        std::printf("%-28s adds %.1f ms to the near-end voice\n", setting.name, lag / 8.0);
        for (double attenuation : {0.0, -6.0, -12.0}) {
            for (int delayMs : {40, 120, 200}) {
                const Room::Acoustics acoustics{delayMs, attenuation};
                PrintRow(setting, Exact(acoustics), acoustics, far, near, kNearStart);
            }
        }
    }
    std::printf("\nthe 120 ms -6 dB room as drivers and rooms are\n");
    for (const Setting& setting : settings) {
        const Room::Acoustics exact{120, -6};
        PrintRow(setting, "reported exactly", exact, far, near, kNearStart);
        for (int errorMs : {-60, -30, 10, 30, 100}) {
            Room::Acoustics misreported = exact;
            misreported.reportErrorMs = errorMs;
            PrintRow(setting, "reported " + std::string(errorMs > 0 ? "+" : "") + std::to_string(errorMs) + " ms",
                     misreported, far, near, kNearStart);
        }
        Room::Acoustics ringing = exact;
        ringing.tailMs = 300;
        PrintRow(setting, "300 ms tail", ringing, far, near, kNearStart);
        ringing.reportErrorMs = -30;
        PrintRow(setting, "300 ms tail, -30 ms", ringing, far, near, kNearStart);
        for (double ppm : {100.0, -100.0}) {
            Room::Acoustics drifting = exact;
            drifting.speakerPpm = ppm;
            drifting.microphonePpm = -ppm;
            PrintRow(setting, std::string("clocks ") + (ppm > 0 ? "+" : "-") + "100/" + (ppm > 0 ? "-" : "+") + "100 ppm",
                     drifting, longFar, near, longNearStart);
        }
    }
    return 0;
}

// The echo path against the simulated room, computed as fast as it goes
// (the order of a call: the far-end block is shown to the echo path as the
// player hands it to the driver, the microphone's block is cleaned once it
// has been captured in full). For delays of 40, 120 and 200 ms prints:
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

#include "tests/audio/SpeechMatch.h"
#include "tests/fakes/RoomRun.h"

namespace {

constexpr std::size_t kConverged = 2 * 8000;  // samples
constexpr int kNearStart = 3 * 8000;          // the near end starts talking at 3 s

double Db(double ratio) { return 10 * std::log10(ratio); }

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
    const double seconds = static_cast<double>(far.size()) / 8000;
    const std::size_t nearEnd = std::min<std::size_t>(kNearStart + near.size(), far.size());
    std::printf(
        "echo path in a simulated room, %.1f s of far-end speech; goals: ERLE >= 25 dB, double talk >= 0.90,\n"
        "CPU <= 0.005 s per call-second\n",
        seconds);
    std::printf("%-28s %6s %6s %9s %9s %9s %9s %12s\n", "processing", "delay", "atten", "ERLE dB", "dbl talk", "(mic)",
                "(alone)", "CPU s/s");
    struct Setting {
        const char* name;
        VoiceProcessor::Options options;
        VoiceProcessor::Engine engine;
    };
    using Engine = VoiceProcessor::Engine;
    for (const Setting& setting : {Setting{"WebRTC: cancel + suppress", {true, true}, Engine::WebRtc},
                                   Setting{"WebRTC: cancel only", {true, false}, Engine::WebRtc},
                                   Setting{"Speex: cancel + suppress", {true, true}, Engine::Speex},
                                   Setting{"Speex: cancel only", {true, false}, Engine::Speex}}) {
        const speech::Samples silence(far.size(), 0);
        room_run::Result alone = room_run::Run(silence, near, kNearStart, {120, -6}, setting.options, setting.engine);
        int lag = 0;
        room_run::Correlation(alone.sent, alone.nearSpeech, kNearStart, nearEnd, 480, &lag);
        std::printf("%-28s adds %.1f ms to the near-end voice\n", setting.name, lag / 8.0);
        for (double attenuation : {0.0, -6.0, -12.0}) {
            for (int delayMs : {40, 120, 200}) {
                const Room::Acoustics acoustics{delayMs, attenuation};
                room_run::Result farOnly = room_run::Run(far, {}, 0, acoustics, setting.options, setting.engine);
                double erle =
                    Db(room_run::Energy(farOnly.echo, kConverged) / room_run::Energy(farOnly.sent, kConverged));
                room_run::Result both =
                    room_run::Run(far, near, kNearStart, acoustics, setting.options, setting.engine);
                double kept = room_run::Correlation(both.sent, both.nearSpeech, kNearStart, nearEnd);
                double heard = room_run::Correlation(both.microphone, both.nearSpeech, kNearStart, nearEnd);
                room_run::Result nearOnly =
                    room_run::Run(silence, near, kNearStart, acoustics, setting.options, setting.engine);
                double likeAlone = room_run::Correlation(both.sent, nearOnly.sent, kNearStart, nearEnd, 0);
                double cpu = (farOnly.cpuSeconds + both.cpuSeconds) / (2 * seconds);
                std::printf("%-28s %4d ms %4.0f dB %9.1f %9.3f %9.3f %9.3f %12.5f\n", setting.name, delayMs,
                            attenuation, erle, kept, heard, likeAlone, cpu);
            }
        }
    }
    return 0;
}

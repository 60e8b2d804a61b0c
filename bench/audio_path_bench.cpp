// Mouth-to-ear delay and CPU cost of the voice path: speech read from a WAV
// file by the recorder, coded, sent as datagrams between two audio channels
// on loopback, received, decoded and played into a WAV file, all at
// real-time pace. Prints the delay as a ratio to the 120 ms that one
// delivery takes to record, and the CPU time the process spent per second
// of call and side.
//
// The delay is read off the two files' clocks: the input is read from the
// moment the recorder starts, the output file follows the wall clock from the
// moment the player opens, and the speech's position in the output (found by
// correlation) gives the moment it was played.
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "tests/audio/SpeechMatch.h"
#include "tests/audio/VoiceSide.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the UI thread's event loop for ms milliseconds without polling, so
// the loop itself costs no CPU time.
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing_support::TempConfigHome config;
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string clip = speech::MakeSpeech(d, "clip", "one two three four five six seven eight nine ten");
    if (clip.empty()) {
        std::fprintf(stderr, "audio_path_bench: espeak-ng and sox are needed\n");
        return 1;
    }
    const std::string heard = d + "/heard.wav";
    // Addresses of its own, so the benchmark can run beside the tests.
    VoiceSide a("127.0.7.1", "wav:" + clip, "wav:" + d + "/a-out.wav");
    VoiceSide b("127.0.7.2", "", "wav:" + heard);

    if (!a.OpenReceiver(0, b)) return 1;
    Clock::time_point beforePlayerOpen = Clock::now();
    if (!b.OpenReceiver(1, a)) return 1;
    Clock::time_point afterPlayerOpen = Clock::now();
    a.ConnectSender(0, b);
    b.ConnectSender(1, a);
    testing_support::PumpFor(50);

    double cpuStart = CpuSeconds();
    Clock::time_point callStart = Clock::now();
    Clock::time_point beforeRecorderStart = Clock::now();
    if (!a.VoiceOn()) return 1;  // the sender is there: the recorder opens and starts now
    Clock::time_point afterRecorderStart = Clock::now();
    b.VoiceOn();  // silence the other way, so both directions run

    speech::Samples sent = speech::ReadWav(clip);
    RunEventsFor(static_cast<int>(sent.size() / 8) + 1000);
    double callSeconds = Ms(Clock::now() - callStart) / 1000.0;
    double cpu = CpuSeconds() - cpuStart;
    for (VoiceSide* side : {&a, &b}) {
        side->channel.CloseSender();
        side->channel.CloseReceiver();
    }

    speech::Match match = speech::MatchSpeech(speech::GsmRoundTrip(sent), speech::ReadWav(heard));
    double playedAtMs =
        Ms(afterPlayerOpen - beforePlayerOpen) / 2 + Ms(beforePlayerOpen - beforeRecorderStart) + match.lag / 8.0;
    double recordedAtMs = Ms(afterRecorderStart - beforeRecorderStart) / 2;
    double delayMs = playedAtMs - recordedAtMs;
    double uncertaintyMs =
        Ms(afterPlayerOpen - beforePlayerOpen) / 2 + Ms(afterRecorderStart - beforeRecorderStart) / 2;

    std::printf("voice path WAV in -> WAV out, %.1f s of call\n", callSeconds);
    std::printf("  speech match (normalised correlation): %.3f\n", match.correlation);
    std::printf("  mouth-to-ear delay / 120 ms delivery: %.2f  (%.0f ms, +-%.1f ms)\n", delayMs / 120.0, delayMs,
                uncertaintyMs);
    std::printf("  CPU time per call-second, per side:   %.4f  (%.1f ms of CPU per second)\n", cpu / callSeconds / 2,
                cpu / callSeconds / 2 * 1000);
    return match.correlation >= 0.8 ? 0 : 1;
}

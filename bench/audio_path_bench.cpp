// Mouth-to-ear delay and CPU cost of the voice path: speech read from a WAV
// file by the recorder, coded, sent as datagrams between two audio channels
// on loopback, received, decoded and played into a WAV file, all at
// real-time pace. Prints the delay as a ratio to the 120 ms that one
// delivery takes to record, and the CPU time the process spent per second
// of call and side; once with the voice uncleaned, once with echo
// cancellation and noise suppression on, and what the cleaning added.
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

#include "audio/VoiceProcessingSettings.h"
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

struct CallFigures {
    double seconds = 0, correlation = 0, delayMs = 0, uncertaintyMs = 0, cpuPerSide = 0;
};

// One call of a clip from side a to side b, a's voice cleaned or not.
bool RunCall(const std::string& d, const std::string& clip, bool cleaned, CallFigures* figures) {
    voice_processing_settings::Write({cleaned, cleaned});
    const std::string heard = d + (cleaned ? "/heard-cleaned.wav" : "/heard.wav");
    // Addresses of its own, so the benchmark can run beside the tests.
    VoiceSide a("127.0.7.1", "wav:" + clip, "wav:" + d + "/a-out.wav");
    VoiceSide b("127.0.7.2", "", "wav:" + heard);

    if (!a.OpenReceiver(0, b)) return false;
    Clock::time_point beforePlayerOpen = Clock::now();
    if (!b.OpenReceiver(1, a)) return false;
    Clock::time_point afterPlayerOpen = Clock::now();
    a.ConnectSender(0, b);
    b.ConnectSender(1, a);
    testing_support::PumpFor(50);

    double cpuStart = CpuSeconds();
    Clock::time_point callStart = Clock::now();
    Clock::time_point beforeRecorderStart = Clock::now();
    if (!a.VoiceOn()) return false;  // the sender is there: the recorder opens and starts now
    Clock::time_point afterRecorderStart = Clock::now();
    b.VoiceOn();  // silence the other way, so both directions run

    speech::Samples sent = speech::ReadWav(clip);
    RunEventsFor(static_cast<int>(sent.size() / 8) + 1000);
    figures->seconds = Ms(Clock::now() - callStart) / 1000.0;
    double cpu = CpuSeconds() - cpuStart;
    for (VoiceSide* side : {&a, &b}) {
        side->channel.CloseSender();
        side->channel.CloseReceiver();
    }

    speech::Match match = speech::MatchSpeech(speech::GsmRoundTrip(sent), speech::ReadWav(heard));
    double playedAtMs =
        Ms(afterPlayerOpen - beforePlayerOpen) / 2 + Ms(beforePlayerOpen - beforeRecorderStart) + match.lag / 8.0;
    double recordedAtMs = Ms(afterRecorderStart - beforeRecorderStart) / 2;
    figures->correlation = match.correlation;
    figures->delayMs = playedAtMs - recordedAtMs;
    figures->uncertaintyMs =
        Ms(afterPlayerOpen - beforePlayerOpen) / 2 + Ms(afterRecorderStart - beforeRecorderStart) / 2;
    figures->cpuPerSide = cpu / figures->seconds / 2;
    return true;
}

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
    bool matched = true;
    CallFigures plain;
    for (bool cleaned : {false, true}) {
        CallFigures f;
        if (!RunCall(d, clip, cleaned, &f)) return 1;
        std::printf("voice path WAV in -> WAV out, %s, %.1f s of call\n",
                    cleaned ? "echo cancel and noise suppress on" : "uncleaned", f.seconds);
        std::printf("  speech match (normalised correlation): %.3f\n", f.correlation);
        std::printf("  mouth-to-ear delay / 120 ms delivery: %.2f  (%.0f ms, +-%.1f ms)\n", f.delayMs / 120.0,
                    f.delayMs, f.uncertaintyMs);
        std::printf("  CPU time per call-second, per side:   %.4f  (%.1f ms of CPU per second)\n", f.cpuPerSide,
                    f.cpuPerSide * 1000);
        if (cleaned) {
            std::printf("  added by the cleaning: %+.0f ms of delay, %+.4f CPU s per call-second and side\n",
                        f.delayMs - plain.delayMs, f.cpuPerSide - plain.cpuPerSide);
        }
        plain = f;
        matched = matched && f.correlation >= 0.7;
    }
    return matched ? 0 : 1;
}

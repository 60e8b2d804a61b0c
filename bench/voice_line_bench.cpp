// Voice over a line that loses, reorders, jitters and stalls: a wire-level
// peer calls a real copy of the phone and sends it speech over a line it
// shapes itself, then scores what the phone played into its WAV file. One
// table, a clean row first; each row is one call of a 15 s clip:
//   correlation: of the speech envelope with the clip through a GSM coder,
//                each 120 ms delivery aligned within 150 ms (the delay
//                moves as the buffer grows and shrinks);
//   holes:       runs of 10 ms or more of hard silence inside the speech,
//                and the longest;
//   clicks:      abrupt steps out of or into near silence;
//   delay:       mouth to ear (recording the 120 ms delivery included) of
//                the clip at 1-2.5 s, before any trouble, and at 12-13.5 s,
//                5 s after the jitter (2-7 s) and the stalls (from 4 s) end;
//                and the late delay less the clean row's.
// Loss and reordering hold over the whole clip, counted exactly (2 % of the
// clip's datagrams are lost, not each one with 2 % chance).
//
//   voice_line_bench [OTHER_PHONE]
// With another build of the phone given (today's, say), each row is
// measured with it first, then with the phone built here, in the same run.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/ShapedVoicePeer.h"

namespace {

struct Row {
    const char* what;
    e2e::LineShape shape;
};

e2e::LineShape Loss(double share, int burst = 1) {
    e2e::LineShape s;
    s.lossShare = share;
    s.burst = burst;
    return s;
}

e2e::LineShape Reorder(double share) {
    e2e::LineShape s;
    s.reorderShare = share;
    return s;
}

e2e::LineShape Jitter(int ms) {
    e2e::LineShape s;
    s.jitterMs = ms;
    s.jitterFromMs = 2000;
    s.jitterToMs = 7000;
    return s;
}

e2e::LineShape Stall(int ms) {
    e2e::LineShape s;
    s.stallAtMs = 4000;
    s.stallMs = ms;
    return s;
}

constexpr int kEarlyMs = 1000;
constexpr int kLateMs = 12000;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    speech::Samples clip = speech::ReadWav(speech::MakeSpeech(
        d, "clip",
        "one two three four five six seven eight nine ten. The weather today is cold and clear, with a light wind "
        "from the north. Tomorrow we expect some snow in the mountains and rain near the coast. After that the "
        "week turns mild again, and the roads should be clear by Friday. Please drive carefully until then."));
    speech::Samples reference = speech::GsmRoundTrip(clip);
    if (clip.empty() || reference.empty()) {
        std::fprintf(stderr, "voice_line_bench: espeak-ng and sox are needed\n");
        return 1;
    }
    const Row rows[] = {
        {"clean", {}},
        {"loss 2 %", Loss(0.02)},
        {"loss 5 %", Loss(0.05)},
        {"loss 10 %", Loss(0.10)},
        {"loss 10 % in bursts of 3", Loss(0.10, 3)},
        {"reordered by one, 10 %", Reorder(0.10)},
        {"jitter 0-40 ms", Jitter(40)},
        {"jitter 0-100 ms", Jitter(100)},
        {"stall 500 ms", Stall(500)},
        {"stall 1.5 s", Stall(1500)},
    };
    struct Program {
        const char* name;
        std::string path;
        double cleanLateMs = -1;
    };
    std::vector<Program> programs;
    if (argc > 1) programs.push_back({"other", argv[1]});
    programs.push_back({"this", ""});

    std::printf("clip %.1f s; reference: %d holes, %d clicks\n", clip.size() / 8000.0,
                speech::FindHoles(reference).count, speech::CountClicks(reference));
    std::printf("%-26s %-5s %6s %6s %8s %6s %9s %9s %9s\n", "row", "phone", "corr", "holes", "longest", "clicks",
                "delay1ms", "delay12ms", "vs clean");
    for (const Row& row : rows) {
        for (Program& program : programs) {
            QTemporaryDir folder;
            e2e::ShapedCall call;
            call.folder = folder.path().toStdString();
            call.program = program.path;
            e2e::PlayedVoice voice = e2e::SendOverShapedLine(call, clip, row.shape);
            if (!voice.ok) {
                std::printf("%-26s %-5s failed: %s\n", row.what, program.name, voice.error.substr(0, 300).c_str());
                continue;
            }
            e2e::VoiceScore s = e2e::ScoreVoice(reference, voice, kEarlyMs, kLateMs);
            if (row.shape.lossShare == 0 && row.shape.reorderShare == 0 && row.shape.jitterMs == 0 &&
                row.shape.stallAtMs < 0) {
                program.cleanLateMs = s.delayLateMs;
            }
            std::printf("%-26s %-5s %6.3f %6d %8.0f %6d %9.0f %9.0f %+9.0f\n", row.what, program.name, s.correlation,
                        s.holes.count, s.holes.longestMs, s.clicks, s.delayEarlyMs, s.delayLateMs,
                        s.delayLateMs - program.cleanLateMs);
            std::fflush(stdout);
        }
    }
    return 0;
}

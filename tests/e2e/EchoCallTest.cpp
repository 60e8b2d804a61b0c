// Two real copies of the phone, each in a simulated room: what a copy plays
// comes back into its microphone, delayed and attenuated, mixed with its
// own talker. With the echo canceller on (the default) each copy plays the
// other copy's talker and not its own voice coming back from the far room.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/audio/SpeechMatch.h"
#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

// The own voice comes back through two players, each of which runs dry
// between deliveries now and then, so its lag wanders: it is aligned in
// pieces of 2 s, each within 40 ms of the whole clip's lag. (Aligning every
// 120 ms delivery on its own finds 0.1 to 0.2 even in an unrelated talker;
// 2 s pieces find 0.05 to 0.09.)
constexpr long kOwnVoicePiece = 2 * 8000;

PhoneProcess::Options InRoom(const std::string& address, const std::string& room, const std::string& commandLine = {}) {
    PhoneProcess::Options options = PhoneProcess::At(address, commandLine);
    options.program = KOVANY_ROOM_PHONE_PATH;
    options.settings["AUDIOINFO/InputDevice"] = room;
    options.settings["AUDIOINFO/OutputDevice"] = room;
    return options;
}

std::string RoomDevice(int delayMs, int attenuationDb, const std::string& talker, const std::string& heard) {
    return "room:" + std::to_string(delayMs) + "|" + std::to_string(attenuationDb) + "|" + talker + "|" + heard;
}

TEST(EchoCall, EachCopyPlaysTheOtherTalkerAndNotItsOwnEcho) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string talkerA =
        speech::MakeSpeech(d, "a",
                           "one two three four five six seven eight nine ten, the weather today is cold and clear, "
                           "with a light wind from the north and snow in the mountains.");
    std::string talkerB =
        speech::MakeSpeech(d, "b",
                           "the quick brown fox jumps over the lazy dog, she sells sea shells by the sea shore, "
                           "and peter piper picked a peck of pickled peppers.");
    ASSERT_FALSE(talkerA.empty() || talkerB.empty()) << "espeak-ng and sox are needed";
    const std::string heardByA = d + "/heard-by-a.wav", heardByB = d + "/heard-by-b.wav";

    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(InRoom("127.0.0.3", RoomDevice(80, -3, talkerB, heardByB), "FD")));
    ASSERT_TRUE(callee.WaitForTrace("control listening")) << callee.Trace();
    PhoneProcess caller;
    ASSERT_TRUE(caller.Start(InRoom("127.0.0.2", RoomDevice(160, -6, talkerA, heardByA), "FD,127.0.0.3")));
    for (PhoneProcess* side : {&caller, &callee}) {
        EXPECT_TRUE(side->WaitForTrace("control sent 0x100d 0")) << side->Trace();
        EXPECT_TRUE(side->WaitForTrace("control received 0x100d 0")) << side->Trace();
    }
    speech::Samples spokenA = speech::ReadWav(talkerA), spokenB = speech::ReadWav(talkerB);
    // Both talk at once from their recorders' start; the echo of each comes back after the round trip.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(spokenA.size(), spokenB.size()) / 8 + 1500));
    caller.Signal(SIGTERM);
    EXPECT_TRUE(callee.WaitForTrace("control received 0x1002 0")) << callee.Trace();
    EXPECT_TRUE(caller.WaitForExit(10000)) << caller.Trace();
    EXPECT_TRUE(callee.WaitForExit(10000)) << callee.Trace();

    struct Side {
        const char* name;
        const speech::Samples& own;
        const speech::Samples& other;
        std::string heard;
    };
    for (const Side& side : {Side{"caller", spokenA, spokenB, heardByA}, Side{"callee", spokenB, spokenA, heardByB}}) {
        speech::Samples heard = speech::ReadWav(side.heard);
        // The other talker, aligned delivery by delivery: through two rooms,
        // the cleaning and GSM it keeps 0.7 to 0.9.
        speech::Match other = speech::MatchSpeech(speech::GsmRoundTrip(side.other), heard, speech::kPlayerSlipMs);
        speech::Match own = speech::MatchSpeech(speech::GsmRoundTrip(side.own), heard, 40, kOwnVoicePiece);
        std::printf("%s plays: the other talker %.3f, its own voice %.3f\n", side.name, other.correlation,
                    own.correlation);
        // With the canceller off the other talker is lost in the echoes
        // (0.05 to 0.2). The own voice is scored against the other talker,
        // not a fixed floor: its normal spread (0.03 to 0.12) reaches any
        // small floor, a third of the other talker is well above it.
        EXPECT_GE(other.correlation, 0.5) << side.name;
        EXPECT_LT(own.correlation, other.correlation / 3) << side.name;
    }
}

}  // namespace

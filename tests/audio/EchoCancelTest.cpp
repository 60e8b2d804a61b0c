// The echo path against the simulated room, run as fast as it computes:
// with the canceller on the echo in the sent signal falls by at least 20 dB
// after two seconds, whether the driver reports the room's delay exactly
// or tens of milliseconds off, in a room that rings for 300 ms, and while
// the sound clocks drift apart; with
// everything off the captured samples go out untouched, and the near-end
// talker survives double talk. Also the AUDIOINFO switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>

#include "audio/VoiceProcessingSettings.h"
#include "platform/SettingsStore.h"
#include "tests/audio/EchoTalkers.h"
#include "tests/fakes/RoomRun.h"
#include "tests/fakes/TestSupport.h"

namespace {

constexpr std::size_t kConverged = 2 * 8000;  // samples: the first 2 s are the canceller's to learn

using echo_talkers::Talkers;
using echo_talkers::Speech;

double Db(double ratio) { return 10 * std::log10(ratio); }

struct RoomCase {
    const char* name;
    Room::Acoustics acoustics;
    int callSeconds = 0;  // the far end's talk repeated for this long; 0: once
};

speech::Samples Repeated(const speech::Samples& talk, int seconds) {
    speech::Samples repeated = talk;
    while (!talk.empty() && repeated.size() < static_cast<std::size_t>(seconds) * 8000) {
        repeated.insert(repeated.end(), talk.begin(), talk.end());
    }
    return repeated;
}

void PrintTo(const RoomCase& room, std::ostream* out) { *out << room.name; }

class EchoRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(EchoRoom, CancellerRemovesTheEchoAndOffChangesNothing) {
    const Talkers& talkers = Speech();
    ASSERT_FALSE(talkers.far.empty() || talkers.near.empty()) << "espeak-ng and sox are needed";
    const Room::Acoustics acoustics = GetParam().acoustics;
    const speech::Samples far = Repeated(talkers.far, GetParam().callSeconds);

    room_run::Result on = room_run::Run(far, {}, 0, acoustics, {true, false});
    double reductionDb = Db(room_run::Energy(on.echo, kConverged) / room_run::Energy(on.sent, kConverged));
    std::printf("%s: echo down %.1f dB\n", GetParam().name, reductionDb);
    EXPECT_GE(reductionDb, 20);

    room_run::Result off = room_run::Run(far, talkers.near, 8000, acoustics, {false, false});
    // Off, the sent signal is exactly the microphone's, echo and near-end speech.
    EXPECT_TRUE(off.sent == off.microphone);
    EXPECT_GT(room_run::Energy(off.sent, 0), 0);
}

Room::Acoustics Reported(int delayMs, double attenuationDb, int errorMs) {
    Room::Acoustics acoustics{delayMs, attenuationDb};
    acoustics.reportErrorMs = errorMs;
    return acoustics;
}

Room::Acoustics Ringing(int tailMs, int errorMs) {
    Room::Acoustics acoustics = Reported(120, -6, errorMs);
    acoustics.tailMs = tailMs;
    return acoustics;
}

Room::Acoustics Drifting(double speakerPpm, double microphonePpm) {
    Room::Acoustics acoustics{120, -6};
    acoustics.speakerPpm = speakerPpm;
    acoustics.microphonePpm = microphonePpm;
    return acoustics;
}

// Rooms whose drivers report the delay exactly, and rooms whose drivers
// report it as real ones do: short by what a sound server queues unseen,
// long by what a driver counts twice; rooms ringing for 300 ms, far
// beyond the canceller's filter; and sound clocks 200 ppm apart
// through half a minute of call (the echo moves by 6 ms).
INSTANTIATE_TEST_SUITE_P(Rooms, EchoRoom,
                         ::testing::Values(RoomCase{"40ms_0dB", {40, 0}}, RoomCase{"120ms_6dB", {120, -6}},
                                           RoomCase{"200ms_12dB", {200, -12}}, RoomCase{"200ms_0dB", {200, 0}},
                                           RoomCase{"ReportedShortBy60ms", Reported(120, -6, -60)},
                                           RoomCase{"ReportedShortBy30ms", Reported(120, -6, -30)},
                                           RoomCase{"ReportedLongBy10ms", Reported(40, 0, 10)},
                                           RoomCase{"ReportedLongBy30ms", Reported(120, -6, 30)},
                                           RoomCase{"ReportedLongBy100ms", Reported(120, -6, 100)},
                                           RoomCase{"ReportedShortBy200ms", Reported(200, -12, -200)},
                                           RoomCase{"Rings300ms", Ringing(300, 0)},
                                           RoomCase{"Rings300msReportedShortBy30ms", Ringing(300, -30)},
                                           RoomCase{"ClocksApart200ppm", Drifting(100, -100), 30},
                                           RoomCase{"ClocksTogether200ppm", Drifting(-100, 100), 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EchoCancel, DoubleTalkKeepsTheNearEndSpeech) {
    const Talkers& talkers = Speech();
    ASSERT_FALSE(talkers.far.empty() || talkers.near.empty()) << "espeak-ng and sox are needed";
    const int nearStart = 20000;  // 2.5 s: the far end has been talking for a while
    room_run::Result run = room_run::Run(talkers.far, talkers.near, nearStart, {120, -6}, {true, true});
    const std::size_t end = std::min<std::size_t>(nearStart + talkers.near.size(), talkers.far.size());
    double kept = room_run::Correlation(run.sent, run.nearSpeech, nearStart, end);
    double unprocessed = room_run::Correlation(run.microphone, run.nearSpeech, nearStart, end);
    // The same near-end speech with no far end talking, through the same processing.
    const speech::Samples silence(talkers.far.size(), 0);
    room_run::Result alone = room_run::Run(silence, talkers.near, nearStart, {120, -6}, {true, true});
    double asAlone = room_run::Correlation(run.sent, alone.sent, nearStart, end, 0);
    std::printf("near-end speech during double talk: %.3f sent, %.3f at the microphone, %.3f like alone\n", kept,
                unprocessed, asAlone);
    // The near end is kept about as well as the microphone heard it, with
    // the echo taken out around it: double talk leaves it as it goes out
    // when the near end talks alone.
    EXPECT_GE(kept, 0.9);
    EXPECT_GE(kept, unprocessed - 0.05);
    EXPECT_GE(asAlone, 0.95);
}

TEST(EchoCancel, SwitchesAreReadAndWritten) {
    testing_support::TempConfigHome config;
    struct Case {
        const char* stored;  // nullptr: missing
        bool on;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"1", true}, Case{"0", false}, Case{" 0", false}}) {
        for (const char* key : {"EchoCancel", "NoiseSuppress"}) {
            SettingsStore::DeleteSection(settings::kAudioInfo);
            if (c.stored) SettingsStore::WriteText(settings::kAudioInfo, key, c.stored);
            VoiceProcessor::Options read = voice_processing_settings::Read();
            bool echoKey = std::string(key) == "EchoCancel";
            EXPECT_EQ(echoKey ? read.echoCancel : read.noiseSuppress, c.on)
                << key << " = " << (c.stored ? c.stored : "(missing)");
            EXPECT_TRUE(echoKey ? read.noiseSuppress : read.echoCancel) << "the other switch stays on";
        }
    }
    for (VoiceProcessor::Options written :
         {VoiceProcessor::Options{false, true}, VoiceProcessor::Options{true, false}}) {
        voice_processing_settings::Write(written);
        EXPECT_TRUE(voice_processing_settings::Read() == written);
    }
    std::string stored;
    SettingsStore::ReadText(settings::kAudioInfo, "EchoCancel", stored);
    EXPECT_EQ(stored, "1");
}

}  // namespace

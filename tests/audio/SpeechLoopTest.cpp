// Two audio channels on 127.0.0.2 and 127.0.0.3 with the call's real ports
// and the WAV-file driver carry speech both ways; what each side plays into
// its output file is the other side's speech.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "SpeechMatch.h"
#include "VoiceSide.h"
#include "audio/VoiceProcessingSettings.h"

namespace {

TEST(SpeechLoop, EachSidePlaysTheOtherSidesSpeech) {
    testing_support::TempConfigHome config;
    // Played and recorded speech are compared sample by sample: the voice
    // goes uncleaned here (the echo tests cover the cleaning).
    voice_processing_settings::Write({false, false});
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string speechA = speech::MakeSpeech(d, "a", "one two three four five");
    std::string speechB = speech::MakeSpeech(d, "b", "the quick brown fox jumps");
    ASSERT_FALSE(speechA.empty() || speechB.empty()) << "espeak-ng and sox are needed";

    VoiceSide a("127.0.0.2", "wav:" + speechA, "wav:" + d + "/heard-by-a.wav");
    VoiceSide b("127.0.0.3", "wav:" + speechB, "wav:" + d + "/heard-by-b.wav");
    ASSERT_EQ(a.VoiceOn(), 1);
    ASSERT_EQ(b.VoiceOn(), 1);
    ASSERT_EQ(a.OpenReceiver(0, b), 1);  // the caller binds 6120
    ASSERT_EQ(b.OpenReceiver(1, a), 1);  // the callee 6121
    ASSERT_EQ(a.ConnectSender(0, b), 1);
    ASSERT_EQ(b.ConnectSender(1, a), 1);

    speech::Samples sentA = speech::ReadWav(speechA), sentB = speech::ReadWav(speechB);
    const int clipMs = static_cast<int>(std::max(sentA.size(), sentB.size()) / 8);
    testing_support::PumpFor(clipMs + 800);  // the clip, then the path's delay with room to spare
    for (VoiceSide* side : {&a, &b}) {
        side->channel.CloseSender();
        side->channel.CloseReceiver();
    }

    struct Direction {
        const char* name;
        const speech::Samples& sent;
        std::string heardFile;
    };
    for (const Direction& dirn :
         {Direction{"a to b", sentA, d + "/heard-by-b.wav"}, Direction{"b to a", sentB, d + "/heard-by-a.wav"}}) {
        // The path codes the speech; compare with the same speech coded here.
        speech::Samples sent = speech::GsmRoundTrip(dirn.sent);
        speech::Samples heard = speech::ReadWav(dirn.heardFile);
        ASSERT_GT(heard.size(), sent.size()) << dirn.name;
        speech::Match match = speech::MatchSpeech(sent, heard);
        EXPECT_GE(match.correlation, 0.8) << dirn.name << ", lag " << match.lag << " samples";
        // And a signal it was not sent does not match.
        speech::Match other = speech::MatchSpeech(speech::GsmRoundTrip(&dirn.sent == &sentA ? sentB : sentA), heard);
        EXPECT_LT(other.correlation, 0.5) << dirn.name;
    }
}

}  // namespace

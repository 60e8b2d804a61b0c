// The control bar's volume and mute act on what the phone plays, on every
// kind of output device name, and on nothing else: the samples that reach
// each device are the phone's scaled by the level (silence while muted).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "audio/MixerControl.h"
#include "audio/PlaybackGain.h"
#include "audio/SoundBackend.h"
#include "audio/wavfile/WavFileReader.h"
#include "platform/SettingsStore.h"
#include "tests/audio/alsa/AsoundrcHome.h"
#include "tests/fakes/FakeSoundDriver.h"
#include "tests/fakes/TestSupport.h"

namespace {

constexpr int kSamples = 800;

std::vector<std::int16_t> Tone() {
    std::vector<std::int16_t> tone(kSamples);
    for (int i = 0; i < kSamples; ++i) tone[i] = std::int16_t(20000 * std::sin(i * 2 * M_PI * 440 / 8000));
    return tone;
}

std::vector<std::int16_t> WavSamples(const std::string& path) {
    WavFileReader reader;
    std::vector<std::int16_t> samples;
    if (!reader.Open(path, nullptr)) return samples;
    std::int16_t block[160];
    for (int n; (n = reader.Read(block, 160)) > 0;) samples.insert(samples.end(), block, block + n);
    return samples;
}

TEST(PlaybackVolume, TheWedgeAndMuteScaleThePhonesSamplesOnEveryKindOfOutputDevice) {
    alsa_test::Home();  // before ALSA reads its configuration
    testing_support::TempConfigHome home;
    FakeSoundDriver::Install();
    const std::string wav = home.Path() + "/out.wav";
    struct Row {
        const char* kind;
        std::string device;
        std::function<std::vector<std::int16_t>()> played;  // everything the device got
    };
    const Row rows[] = {
        {"no name: ALSA's default", "", [] { return alsa_test::ReadRaw("default.raw"); }},
        {"ALSA's default", "default", [] { return alsa_test::ReadRaw("default.raw"); }},
        {"a device of the user's ALSA configuration", "kovany_play", [] { return alsa_test::ReadRaw("played.raw"); }},
        {"an ALSA plug in front of one", "plug:kovany_play", [] { return alsa_test::ReadRaw("played.raw"); }},
        {"a WAV file", "wav:" + wav, [&] { return WavSamples(wav); }},
        {"another sound driver", "fake:speaker", [] { return FakeSoundDriver::Played("speaker"); }},
    };
    struct Setting {
        int level;
        bool muted;
    };
    const Setting settings[] = {{10, false}, {5, false}, {3, false}, {0, false}, {7, true}};
    const std::vector<std::int16_t> tone = Tone();
    for (const Row& row : rows) {
        SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", row.device);
        MixerControl mixer;
        mixer.Open(nullptr);
        for (const Setting& setting : settings) {
            SCOPED_TRACE(testing::Message() << row.kind << ", level " << setting.level << (setting.muted ? ", muted" : ""));
            ASSERT_TRUE(mixer.SetVolume(setting.level));
            ASSERT_TRUE(mixer.SetMute(setting.muted));
            int level = -1;
            EXPECT_EQ(mixer.ReadVolume(level), 1);
            EXPECT_EQ(level, setting.level);
            std::string error;
            std::unique_ptr<PcmSink> sink = SoundBackend::OpenOutput(&error);
            ASSERT_NE(sink, nullptr) << error;
            for (int done = 0; done < kSamples;) {
                int put = sink->Write(tone.data() + done, kSamples - done, 200);
                ASSERT_GE(put, 0);
                done += put;
            }
            sink.reset();  // the device has it all
            // A device may hold silence before the block, or earlier blocks; this one comes last.
            std::vector<std::int16_t> played = row.played();
            ASSERT_GE(played.size(), tone.size());
            int off = 0;
            for (std::size_t i = 0; i < tone.size(); ++i) {
                int want = setting.muted ? 0 : tone[i] * setting.level * 100 / PlaybackGain::kFullScale;
                off += std::abs(played[played.size() - tone.size() + i] - want) > 1;
            }
            EXPECT_EQ(off, 0) << "samples not scaled by the phone's own volume";
        }
    }
    PlaybackGain::Phone().SetScale(PlaybackGain::kFullScale);
    PlaybackGain::Phone().SetMuted(false);
}

}  // namespace

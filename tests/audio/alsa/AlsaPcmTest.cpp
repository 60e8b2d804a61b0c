// The ALSA playback and capture streams on devices made of ALSA's own
// plugins (see AsoundrcHome.h): opening, the hardware parameters through
// plug, writes and reads, recovery after an xrun, and closing.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "audio/PcmFormat.h"
#include "audio/SoundBackend.h"
#include "audio/WaveOutDevice.h"
#include "audio/alsa/AlsaPcm.h"
#include "audio/alsa/AlsaSink.h"
#include "audio/alsa/AlsaSource.h"
#include "audio/gsm/Gsm610Codec.h"
#include "platform/SettingsStore.h"
#include "tests/audio/alsa/AsoundrcHome.h"
#include "tests/fakes/TestSupport.h"

namespace {

using alsa_test::ReadRaw;
using alsa_test::WriteRaw;

std::vector<std::int16_t> Ramp(int count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) samples[std::size_t(i)] = static_cast<std::int16_t>((i * 7) % 20000 - 10000);
    return samples;
}

// Writes all samples, as the player's device thread does: in pieces, as
// the device takes them.
void WriteAll(PcmSink& sink, const std::vector<std::int16_t>& samples) {
    std::size_t done = 0;
    for (int tries = 0; done < samples.size() && tries < 1000; ++tries) {
        int put = sink.Write(samples.data() + done, static_cast<int>(samples.size() - done), 100);
        ASSERT_GE(put, 0);
        done += std::size_t(put);
    }
    ASSERT_EQ(done, samples.size());
}

std::vector<std::int16_t> ReadSome(PcmSource& source, std::size_t count) {
    std::vector<std::int16_t> got(count);
    std::size_t done = 0;
    for (int tries = 0; done < count && tries < 1000; ++tries) {
        int n = source.Read(got.data() + done, static_cast<int>(count - done), 100);
        EXPECT_GE(n, 0);
        if (n < 0) break;
        done += std::size_t(n);
    }
    got.resize(done);
    return got;
}

class AlsaPcmTest : public ::testing::Test {
  protected:
    void SetUp() override { alsa_test::Home(); }
    testing_support::TempConfigHome config;
};

TEST_F(AlsaPcmTest, PlaybackAtTheStreamFormatReachesTheDeviceSampleForSample) {
    std::vector<std::int16_t> ramp = Ramp(4000);
    {
        AlsaSink sink;
        std::string error;
        ASSERT_TRUE(sink.Open("kovany_play", &error)) << error;
        WriteAll(sink, ramp);
    }  // closing flushes the file
    EXPECT_EQ(ReadRaw("played.raw"), ramp);
}

TEST_F(AlsaPcmTest, PlaybackThroughPlugIsConvertedToTheDevicesRateAndChannels) {
    std::vector<std::int16_t> steady(4000, 1234);
    {
        AlsaSink sink;
        std::string error;
        ASSERT_TRUE(sink.Open("kovany_play48", &error)) << error;
        WriteAll(sink, steady);
    }
    std::vector<std::int16_t> played = ReadRaw("played48.raw");
    // Six times the frames, two channels each.
    EXPECT_NEAR(double(played.size()), 4000.0 * 6 * 2, 4000.0 * 6 * 2 * 0.01);
    ASSERT_GT(played.size(), 2000u);
    for (std::size_t i = 1000; i < played.size() - 1000; ++i) ASSERT_EQ(played[i], 1234) << "sample " << i;
}

TEST_F(AlsaPcmTest, CaptureAtTheStreamFormatReadsTheDeviceInOrder) {
    std::vector<std::int16_t> ramp = Ramp(8000);
    WriteRaw("recorded.raw", ramp);
    AlsaSource source;
    std::string error;
    ASSERT_TRUE(source.Open("kovany_record", &error)) << error;
    ASSERT_TRUE(source.Start());
    std::vector<std::int16_t> got = ReadSome(source, 1600);
    source.Stop();
    ASSERT_EQ(got.size(), 1600u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ramp.begin()));
}

TEST_F(AlsaPcmTest, CaptureThroughPlugIsConvertedFromTheDevicesRateAndChannels) {
    WriteRaw("recorded48.raw", std::vector<std::int16_t>(48000 * 2, -2000));
    AlsaSource source;
    std::string error;
    ASSERT_TRUE(source.Open("kovany_record48", &error)) << error;
    ASSERT_TRUE(source.Start());
    std::vector<std::int16_t> got = ReadSome(source, 1600);
    ASSERT_EQ(got.size(), 1600u);
    for (std::size_t i = 100; i < got.size(); ++i) ASSERT_EQ(got[i], -2000) << "sample " << i;
}

// An xrun (EPIPE) brings the stream back prepared, and it goes on; any other
// error is a failed device.
TEST_F(AlsaPcmTest, AnXrunIsRecoveredAndTheStreamGoesOnOtherErrorsFail) {
    std::string error;
    snd_pcm_t* pcm = alsa::OpenPcm("kovany_play", false, &error);
    ASSERT_NE(pcm, nullptr) << error;
    std::vector<std::int16_t> ramp = Ramp(800);
    ASSERT_EQ(snd_pcm_writei(pcm, ramp.data(), 400), 400);
    EXPECT_TRUE(alsa::Recover(pcm, -EPIPE));
    EXPECT_EQ(snd_pcm_state(pcm), SND_PCM_STATE_PREPARED);
    EXPECT_GT(alsa::WaitReady(pcm, 100), 0);
    EXPECT_EQ(snd_pcm_writei(pcm, ramp.data() + 400, 400), 400);
    EXPECT_FALSE(alsa::Recover(pcm, -EIO));
    snd_pcm_close(pcm);
    EXPECT_EQ(ReadRaw("played.raw").size(), 800u);

    WriteRaw("recorded.raw", Ramp(8000));
    snd_pcm_t* capture = alsa::OpenPcm("kovany_record", true, &error);
    ASSERT_NE(capture, nullptr) << error;
    ASSERT_EQ(snd_pcm_start(capture), 0);
    EXPECT_TRUE(alsa::Recover(capture, -EPIPE));
    EXPECT_EQ(snd_pcm_state(capture), SND_PCM_STATE_PREPARED);
    snd_pcm_close(capture);
}

// A device name ALSA does not know, and a capture device whose recording
// file is missing: the open fails with ALSA's reason, for the stream and for
// the backend that chooses it.
TEST_F(AlsaPcmTest, ADeviceThatCannotOpenFailsWithAlsasReason) {
    std::remove(alsa_test::PathOf("recorded.raw").c_str());
    AlsaSink sink;
    AlsaSource source;
    std::string sinkError, sourceError, backendError;
    EXPECT_FALSE(sink.Open("kovany_missing", &sinkError));
    EXPECT_FALSE(sinkError.empty());
    EXPECT_FALSE(source.Open("kovany_record", &sourceError));
    EXPECT_FALSE(sourceError.empty());
    EXPECT_EQ(SoundBackend::OpenSink("kovany_missing", &backendError), nullptr);
    EXPECT_NE(backendError.find(sinkError), std::string::npos) << backendError;
}

// The player of the peer's voice on an ALSA device: every written block is
// decoded by its device thread and played, 320 samples per 65-byte block.
TEST_F(AlsaPcmTest, ThePlayerDecodesEveryBlockIntoTheAlsaDevice) {
    SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", "kovany_play");
    Gsm610Codec encoder;
    std::vector<std::int16_t> tone = Ramp(3 * 320);
    unsigned char blocks[3 * 65];
    for (int i = 0; i < 3; ++i) encoder.Encode(tone.data() + 320 * i, blocks + 65 * i);
    {
        WaveOutDevice player;
        ASSERT_TRUE(player.Open()) << player.LastError();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(player.Play(blocks, sizeof blocks));
        ASSERT_TRUE(testing_support::PumpUntil([&] { return player.Pending() == 0; }));
        player.Close();
    }
    std::vector<std::int16_t> played = ReadRaw("played.raw");
    EXPECT_EQ(played.size(), 4u * 3 * 320);
    EXPECT_NE(std::count(played.begin(), played.end(), 0), static_cast<long>(played.size()));
}

}  // namespace

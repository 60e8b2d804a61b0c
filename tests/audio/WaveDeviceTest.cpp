// The recorder and the player over the fake sound driver, and the WAV-file
// driver's formats.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio/WaveInDevice.h"
#include "audio/WaveOutDevice.h"
#include "audio/gsm/Gsm610Codec.h"
#include "audio/wavfile/WavFileReader.h"
#include "audio/wavfile/WavFileWriter.h"
#include "platform/SettingsStore.h"
#include "tests/fakes/FakeSoundDriver.h"
#include "tests/fakes/TestSupport.h"
#include "wire/FrameQueue.h"

namespace {

using testing_support::PumpUntil;

class WaveDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeSoundDriver::Install();
        SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", "fake:in");
        SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", "fake:out");
    }
    testing_support::TempConfigHome config_;
};

TEST_F(WaveDeviceTest, RecorderDeliversThreeWholeBlocksPerBufferAndNothingAfterStop) {
    FrameQueue queue;
    WaveInDevice recorder;
    ASSERT_TRUE(recorder.Open());
    recorder.SetTargetQueue(&queue);
    ASSERT_TRUE(recorder.Start(6));
    EXPECT_EQ(recorder.BufferCount(), 6u);
    ASSERT_TRUE(PumpUntil([&] { return queue.Count() >= 20; }));
    EXPECT_TRUE(recorder.Stop());
    int stoppedAt = queue.Count();
    for (int i = 0; i < stoppedAt; ++i) EXPECT_EQ(queue.Get(i)->Length(), 195) << "entry " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(queue.Count(), stoppedAt);  // buffers handed back after Stop are not queued
    recorder.Release();
    recorder.Release();
    EXPECT_EQ(recorder.BufferCount(), 0u);
    EXPECT_TRUE(recorder.Close());
    EXPECT_FALSE(recorder.Close());
}

TEST_F(WaveDeviceTest, ClosedRecorderRefusesToStartAndStop) {
    WaveInDevice recorder;
    EXPECT_FALSE(recorder.Start(6));
    EXPECT_EQ(recorder.BufferCount(), 0u);
    EXPECT_FALSE(recorder.Stop());
}

TEST_F(WaveDeviceTest, RecorderOpenFailsWithTheDriversReason) {
    FakeSoundDriver::FailOpen("in", "Device or resource busy");
    WaveInDevice recorder;
    EXPECT_FALSE(recorder.Open());
    EXPECT_NE(recorder.LastError().find("'fake:in'"), std::string::npos) << recorder.LastError();
    EXPECT_NE(recorder.LastError().find("Device or resource busy"), std::string::npos) << recorder.LastError();
}

TEST_F(WaveDeviceTest, PlayerTakesUpTo6400BytesAndCountsPendingBuffers) {
    WaveOutDevice player;
    ASSERT_TRUE(player.Open());
    std::vector<unsigned char> blocks(6401, 0);
    EXPECT_FALSE(player.Play(blocks.data(), 6401));
    EXPECT_EQ(player.Pending(), 0);
    EXPECT_TRUE(player.Play(blocks.data(), 6400));
    EXPECT_TRUE(player.Play(blocks.data(), 195));
    ASSERT_TRUE(PumpUntil([&] { return player.Pending() == 0; }));
    // Whole blocks only: 98 of the 6400 bytes, then 3.
    EXPECT_EQ(FakeSoundDriver::Played("out").size(), (98u + 3u) * Gsm610Codec::kBlockSamples);
    EXPECT_TRUE(player.Close());
    EXPECT_FALSE(player.Play(blocks.data(), 195));
}

TEST_F(WaveDeviceTest, PlayerNeverReusesABufferThatIsStillPlaying) {
    // A device that has stopped playing: the first buffer never finishes.
    FakeSoundDriver::Hold("out", true);
    WaveOutDevice player;
    ASSERT_TRUE(player.Open());
    std::vector<unsigned char> block(195, 0);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(player.Play(block.data(), 195));
    ASSERT_EQ(player.Pending(), 10);
    EXPECT_FALSE(player.Play(block.data(), 195));
    EXPECT_EQ(player.Pending(), 10);
    EXPECT_TRUE(player.Close());  // hands every pending buffer back
    EXPECT_EQ(player.Pending(), 0);
    EXPECT_TRUE(FakeSoundDriver::Played("out").empty());

    // Played again, the device takes all ten buffers and the ring goes round.
    FakeSoundDriver::Hold("out", false);
    ASSERT_TRUE(player.Open());
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(player.Play(block.data(), 195)) << round;
        ASSERT_TRUE(PumpUntil([&] { return player.Pending() == 0; }));
    }
    EXPECT_EQ(FakeSoundDriver::Played("out").size(), 30u * 3 * Gsm610Codec::kBlockSamples);
    EXPECT_TRUE(player.Close());
}

// The owner's hook runs on the device thread as each buffer comes back and
// may play the next block from there: the player then keeps itself fed,
// with no other thread waking for it. Closing a player whose hook would
// play on for ever still ends, with every buffer back.
TEST_F(WaveDeviceTest, APlayerFedFromItsReturnedHookPlaysOnAndClosesCleanly) {
    std::atomic<int> returns{0};
    std::atomic<bool> onDeviceThread{true};
    const std::thread::id testThread = std::this_thread::get_id();
    WaveOutDevice* self = nullptr;
    std::mutex playing;  // the owner plays from one thread at a time
    const std::vector<unsigned char> block(Gsm610Codec::kBlockBytes, 0);
    WaveOutDevice player(nullptr, [&] {
        if (std::this_thread::get_id() == testThread) onDeviceThread.store(false);
        returns.fetch_add(1);
        std::lock_guard<std::mutex> guard(playing);
        self->Play(block.data(), std::uint32_t(block.size()));
    });
    self = &player;
    ASSERT_TRUE(player.Open());
    {
        std::lock_guard<std::mutex> guard(playing);
        ASSERT_TRUE(player.Play(block.data(), std::uint32_t(block.size())));
    }
    ASSERT_TRUE(PumpUntil([&] { return returns.load() >= 40; }));
    EXPECT_TRUE(onDeviceThread.load());
    EXPECT_TRUE(player.Close());
    EXPECT_EQ(player.Pending(), 0);
    EXPECT_GE(FakeSoundDriver::Played("out").size(), 40u * Gsm610Codec::kBlockSamples);
}

// A WAV header with the given format fields, then 800 samples of silence.
std::string WriteWav(const QTemporaryDir& dir, const char* name, int tag, int channels, int rate, int bits) {
    std::string path = dir.filePath(name).toStdString();
    auto le = [](std::ofstream& out, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::ofstream out(path, std::ios::binary);
    unsigned dataBytes = 1600;
    out.write("RIFF", 4);
    le(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    le(out, 16, 4);
    le(out, tag, 2);
    le(out, channels, 2);
    le(out, rate, 4);
    le(out, rate * channels * bits / 8, 4);
    le(out, channels * bits / 8, 2);
    le(out, bits, 2);
    out.write("data", 4);
    le(out, dataBytes, 4);
    out << std::string(dataBytes, '\0');
    return path;
}

TEST(WavFileReader, AcceptsOnly8000HzMono16BitPcm) {
    QTemporaryDir dir;
    struct Row {
        const char* name;
        int tag, channels, rate, bits;
        bool accepted;
    };
    const Row rows[] = {
        {"right.wav", 1, 1, 8000, 16, true},   {"rate.wav", 1, 1, 44100, 16, false},
        {"stereo.wav", 1, 2, 8000, 16, false}, {"8bit.wav", 1, 1, 8000, 8, false},
        {"gsm.wav", 0x31, 1, 8000, 0, false},
    };
    for (const Row& row : rows) {
        WavFileReader reader;
        std::string error;
        EXPECT_EQ(reader.Open(WriteWav(dir, row.name, row.tag, row.channels, row.rate, row.bits), &error), row.accepted)
            << row.name;
        if (!row.accepted) {
            EXPECT_NE(error.find("8000 Hz mono 16-bit"), std::string::npos) << row.name << ": " << error;
        }
    }
    std::ofstream(dir.filePath("text.wav").toStdString()) << "not a wave file at all";
    WavFileReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(dir.filePath("text.wav").toStdString(), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(WaveDeviceTest, WavInputOfAnotherFormatMakesTheRecorderOpenFail) {
    QTemporaryDir dir;
    SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", "wav:" + WriteWav(dir, "cd.wav", 1, 2, 44100, 16));
    WaveInDevice recorder;
    EXPECT_FALSE(recorder.Open());
    EXPECT_NE(recorder.LastError().find("8000 Hz mono 16-bit"), std::string::npos) << recorder.LastError();
}

TEST(WavFileWriter, FileIsReadableAfterEveryAppendWithoutClosing) {
    QTemporaryDir dir;
    std::string path = dir.filePath("live.wav").toStdString();
    WavFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, &error)) << error;
    std::vector<std::int16_t> ramp(500);
    for (int i = 0; i < 500; ++i) ramp[i] = static_cast<std::int16_t>(i * 60 - 15000);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(writer.Append(ramp.data(), 500));
        ASSERT_TRUE(writer.Append(nullptr, 100));  // silence
        WavFileReader reader;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        ASSERT_EQ(reader.SampleCount(), 600 * round);
        std::vector<std::int16_t> back(500);
        ASSERT_EQ(reader.Read(back.data(), 500), 500);
        EXPECT_EQ(back, ramp);
        // Another program reads it too.
        std::string command = "test \"$(soxi -s '" + path + "')\" = " + std::to_string(600 * round);
        EXPECT_EQ(std::system(command.c_str()), 0) << "round " << round;
    }
}

}  // namespace

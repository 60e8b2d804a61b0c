// What the recorder delivers is the Microsoft GSM 6.10 wave layout: another
// program (sox) decodes a file of deliveries to the same samples as our
// decoder, and codes the recorder's input file into the very same blocks.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "SpeechMatch.h"
#include "audio/WaveInDevice.h"
#include "audio/gsm/Gsm610Codec.h"
#include "platform/SettingsStore.h"
#include "tests/fakes/TestSupport.h"
#include "wire/FrameQueue.h"

namespace {

void PutLe(std::ofstream& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A WAVE_FORMAT_GSM610 file around the blocks.
void WriteGsmWav(const std::string& path, const std::vector<unsigned char>& blocks) {
    std::ofstream out(path, std::ios::binary);
    unsigned samples = static_cast<unsigned>(blocks.size() / 65 * 320);
    out.write("RIFF", 4);
    PutLe(out, 4 + 28 + 12 + 8 + static_cast<unsigned>(blocks.size()), 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 20, 4);
    PutLe(out, 0x31, 2);  // WAVE_FORMAT_GSM610
    PutLe(out, 1, 2);     // channels
    PutLe(out, 8000, 4);  // samples per second
    PutLe(out, 1625, 4);  // average bytes per second
    PutLe(out, 65, 2);    // block alignment
    PutLe(out, 0, 2);     // bits per sample
    PutLe(out, 2, 2);     // extra size
    PutLe(out, 320, 2);   // samples per block
    out.write("fact", 4);
    PutLe(out, 4, 4);
    PutLe(out, samples, 4);
    out.write("data", 4);
    PutLe(out, static_cast<unsigned>(blocks.size()), 4);
    out.write(reinterpret_cast<const char*>(blocks.data()), static_cast<std::streamsize>(blocks.size()));
}

speech::Samples SoxDecode(const std::string& path) {
    std::string command = "sox '" + path + "' -t s16 -r 8000 -c 1 - 2>/dev/null";
    speech::Samples samples;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return samples;
    std::int16_t chunk[1024];
    std::size_t got;
    while ((got = std::fread(chunk, 2, 1024, pipe)) > 0) samples.insert(samples.end(), chunk, chunk + got);
    pclose(pipe);
    return samples;
}

TEST(GsmDelivery, SoxDecodesRecordedDeliveriesToWhatLibgsmDecodes) {
    testing_support::TempConfigHome config;
    QTemporaryDir dir;
    std::string speechFile = speech::MakeSpeech(dir.path().toStdString(), "hello", "hello, voice");
    ASSERT_FALSE(speechFile.empty()) << "espeak-ng and sox are needed";
    SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", "wav:" + speechFile);

    FrameQueue queue;
    WaveInDevice recorder;
    ASSERT_TRUE(recorder.Open()) << recorder.LastError();
    recorder.SetTargetQueue(&queue);
    ASSERT_TRUE(recorder.Start(6));
    const int deliveries = 8;  // 960 ms of speech, recorded in real time
    ASSERT_TRUE(testing_support::PumpUntil([&] { return queue.Count() >= deliveries; }));
    recorder.Release();
    recorder.Close();

    std::vector<unsigned char> blocks;
    for (int i = 0; i < deliveries; ++i) {
        FrameBlock* block = queue.Get(i);
        ASSERT_EQ(block->Length(), 195);
        blocks.insert(blocks.end(), block->Data(), block->Data() + block->Length());
    }
    std::string gsmFile = dir.filePath("voice.wav").toStdString();
    WriteGsmWav(gsmFile, blocks);

    Gsm610Codec decoder;
    speech::Samples ours(blocks.size() / 65 * 320);
    for (std::size_t b = 0; b < blocks.size() / 65; ++b) decoder.Decode(&blocks[b * 65], &ours[b * 320]);
    ASSERT_GT(*std::max_element(ours.begin(), ours.end()), 1000) << "the deliveries hold speech";
    speech::Samples theirs = SoxDecode(gsmFile);
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_EQ(theirs, ours);

    // The recorder coded the file from its first sample, each sample once:
    // its blocks are the ones sox's own coder makes of the same file.
    std::vector<unsigned char> soxBlocks = speech::SoxGsmBlocks(speech::ReadWav(speechFile));
    ASSERT_GE(soxBlocks.size(), blocks.size()) << "sox codes the whole file";
    std::size_t firstDifferent = 0;
    while (firstDifferent < blocks.size() && blocks[firstDifferent] == soxBlocks[firstDifferent]) ++firstDifferent;
    EXPECT_EQ(firstDifferent, blocks.size()) << "block " << firstDifferent / 65 << " differs from sox's coding";
}

}  // namespace

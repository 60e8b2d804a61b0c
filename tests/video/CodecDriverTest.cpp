// The codec objects' conversation with the driver module, recorded by the
// fake module that CodecDriver loads by file name like the real one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/fakes/FakeCodecDriver.h"
#include "video/CodecDriver.h"
#include "video/VideoCodec.h"

namespace {

constexpr std::uint32_t kFourccAbcd = MakeFourcc('A', 'B', 'C', 'D');

class CodecDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fake_.IsOpen()) << FAKE_CODEC_MODULE;
        setenv("KOVANY_CODEC_MODULE", FAKE_CODEC_MODULE, 1);
        fake_.Reset();
        ASSERT_EQ(frame_.Create(24, 176, 144), 1);
    }
    void TearDown() override {
        frame_.Free();
        unsetenv("KOVANY_CODEC_MODULE");
        EXPECT_EQ(CodecDriver::Instance().IsLoaded(), 0) << "the last codec object unloads the module";
    }

    // The dwFlags of every ICM_COMPRESS so far.
    std::vector<std::uint32_t> CompressFlags() const {
        std::vector<std::uint32_t> flags;
        for (const FakeDriverCall& call : fake_.Calls(kIcmCompress)) flags.push_back(call.flags);
        return flags;
    }
    std::vector<std::int32_t> FrameNumbers() const {
        std::vector<std::int32_t> numbers;
        for (const FakeDriverCall& call : fake_.Calls(kIcmCompress)) numbers.push_back(call.frameNumber);
        return numbers;
    }

    FakeDriverModule fake_{FAKE_CODEC_MODULE};
    DibBuffer frame_;
};

TEST_F(CodecDriverTest, ThreeCodecObjectsLoadOnceOpenSixInstancesAndFreeAfterTheLastClose) {
    {
        auto a = std::make_unique<VideoCodec>();
        auto b = std::make_unique<VideoCodec>();
        auto c = std::make_unique<VideoCodec>();
        EXPECT_EQ(CodecDriver::Instance().UseCount(), 3);
        b.reset();
        a.reset();
        EXPECT_EQ(CodecDriver::Instance().IsLoaded(), 1) << "loaded while a codec object lives";
    }
    const std::vector<std::uint32_t> expected = {kDrvLoad,  kDrvEnable, kDrvOpen,  kDrvOpen,  kDrvOpen,
                                                 kDrvOpen,  kDrvOpen,   kDrvOpen,  kDrvClose, kDrvClose,
                                                 kDrvClose, kDrvClose,  kDrvClose, kDrvClose, kDrvFree};
    EXPECT_EQ(fake_.Messages(), expected);

    // Every message carries the module handle; every open has its own id,
    // and each codec object closes the two it opened, compress first.
    std::vector<std::uintptr_t> opened;
    for (int i = 0; i < fake_.CallCount(); ++i) {
        FakeDriverCall call = fake_.CallAt(i);
        EXPECT_EQ(call.driverHandle, fake_.Handle());
        if (call.message == kDrvOpen) opened.push_back(std::uintptr_t(100 + opened.size()));
    }
    std::vector<std::uintptr_t> closed;
    for (const FakeDriverCall& call : fake_.Calls(kDrvClose)) closed.push_back(call.instanceId);
    EXPECT_EQ(closed, (std::vector<std::uintptr_t>{102, 103, 100, 101, 104, 105}));
}

TEST_F(CodecDriverTest, OpenRecordNamesTheCodecAndAlternatesCompressAndDecompress) {
    { VideoCodec codec; }
    std::vector<FakeDriverCall> opens = fake_.Calls(kDrvOpen);
    ASSERT_EQ(opens.size(), 2u);
    for (std::size_t i = 0; i < opens.size(); ++i) {
        const IcOpen& record = opens[i].open;
        EXPECT_EQ(opens[i].instanceId, 0u);
        EXPECT_EQ(opens[i].param1, 0);
        EXPECT_EQ(record.dwSize, sizeof(IcOpen));
        EXPECT_EQ(record.fccType, MakeFourcc('v', 'i', 'd', 'c'));
        EXPECT_EQ(record.fccHandler, MakeFourcc('K', 'X', 'V', 'C'));
        EXPECT_EQ(record.dwVersion, 0x104u);
        EXPECT_EQ(record.dwFlags, i == 0 ? kIcModeCompress : kIcModeDecompress);
        EXPECT_EQ(record.dwError, 0);
        EXPECT_EQ(record.pV1Reserved, nullptr);
        EXPECT_EQ(record.dnDevNode, 0u);
    }
}

TEST_F(CodecDriverTest, BeginCompressAsksForTheFormatThenBeginsOnA24BitOutputOfTheFrameSize) {
    VideoCodec codec;
    EXPECT_EQ(codec.BeginCompress(frame_), 1);
    std::vector<FakeDriverCall> formats = fake_.Calls(kIcmCompressGetFormat), begins = fake_.Calls(kIcmCompressBegin);
    ASSERT_EQ(formats.size(), 1u);
    ASSERT_EQ(begins.size(), 1u);
    for (const FakeDriverCall& call : {formats[0], begins[0]}) {
        EXPECT_EQ(call.instanceId, 100u);
        EXPECT_EQ(call.param1, reinterpret_cast<DriverParam>(frame_.Header()));
        EXPECT_EQ(call.output.biBitCount, 24);
        EXPECT_EQ(call.output.biWidth, 176);
        EXPECT_EQ(call.output.biHeight, 144);
    }
    EXPECT_EQ(codec.EndCompress(), 1);
    EXPECT_EQ(fake_.Calls(kIcmCompressEnd).size(), 1u);
}

TEST_F(CodecDriverTest, KeyFramesAtTheStartOfEachStreamAndOnRequestWithFramesNumberedFromZero) {
    VideoCodec codec;
    codec.BeginCompress(frame_);
    const int requests[] = {0, 0, 1, 0};
    BlockHandle output = 0;
    for (int request : requests) output = codec.Compress(frame_, request);
    ASSERT_NE(output, 0u);
    DibBuffer view(output);
    EXPECT_EQ(view.Header()->biSizeImage, 4u) << "the result is the compress output the driver wrote";
    EXPECT_EQ(codec.FrameCounter(), 4);
    codec.EndCompress();
    codec.BeginCompress(frame_);
    codec.Compress(frame_, 0);
    codec.EndCompress();

    EXPECT_EQ(CompressFlags(), (std::vector<std::uint32_t>{1, 0, 1, 0, 1}));
    EXPECT_EQ(FrameNumbers(), (std::vector<std::int32_t>{0, 1, 2, 3, 0}));
    for (const FakeDriverCall& call : fake_.Calls(kIcmCompress)) {
        EXPECT_EQ(call.param2, DriverParam(sizeof(IcCompress)));
        EXPECT_EQ(call.input.biWidth, 176);
    }
}

TEST_F(CodecDriverTest, AFailedCompressionCountsItsNumberAndMakesTheNextFrameAKeyFrame) {
    VideoCodec codec;
    codec.BeginCompress(frame_);
    EXPECT_NE(codec.Compress(frame_, 0), 0u);
    EXPECT_NE(codec.Compress(frame_, 0), 0u);
    fake_.FailCompressions(1);
    EXPECT_EQ(codec.Compress(frame_, 0), 0u);
    EXPECT_NE(codec.Compress(frame_, 0), 0u);
    EXPECT_NE(codec.Compress(frame_, 0), 0u);
    codec.EndCompress();
    EXPECT_EQ(FrameNumbers(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(CompressFlags(), (std::vector<std::uint32_t>{1, 0, 0, 1, 0}));
}

TEST_F(CodecDriverTest, AKeyFrameRequestedForADroppedFrameComesWithTheNextOneOnly) {
    VideoCodec codec;
    codec.BeginCompress(frame_);
    codec.Compress(frame_, 0);
    codec.Compress(frame_, 0);
    codec.RequestKeyFrame();  // the channel dropped that frame whole
    codec.Compress(frame_, 0);
    codec.Compress(frame_, 0);
    codec.EndCompress();
    EXPECT_EQ(CompressFlags(), (std::vector<std::uint32_t>{1, 0, 1, 0}));
}

TEST_F(CodecDriverTest, AnEmptyFrameIsNotSentAndDoesNotCount) {
    VideoCodec codec;
    codec.BeginCompress(frame_);
    DibBuffer empty;
    EXPECT_EQ(codec.Compress(empty, 1), 0u);
    EXPECT_EQ(codec.FrameCounter(), 0);
    EXPECT_TRUE(fake_.Calls(kIcmCompress).empty());
    codec.EndCompress();
}

TEST_F(CodecDriverTest, QualityGoesIntoEveryRequest) {
    struct Case {
        int setQuality;  // -1: never set
        std::uint32_t sent;
    };
    const Case cases[] = {{-1, 7000}, {0, 0}, {10 * 1000, 10000}, {5000, 5000}};
    for (const Case& c : cases) {
        fake_.Reset();
        VideoCodec codec;
        if (c.setQuality >= 0) codec.SetQuality(c.setQuality);
        codec.BeginCompress(frame_);
        codec.Compress(frame_, 0);
        codec.EndCompress();
        std::vector<FakeDriverCall> compressions = fake_.Calls(kIcmCompress);
        ASSERT_EQ(compressions.size(), 1u);
        EXPECT_EQ(compressions[0].quality, c.sent) << "set " << c.setQuality;
    }
}

TEST_F(CodecDriverTest, BeginDecompressNamesTheCodecWhateverTheHeaderHeld) {
    VideoCodec codec;
    frame_.Header()->biCompression = kFourccAbcd;
    EXPECT_EQ(codec.BeginDecompress(frame_), 1);
    EXPECT_EQ(frame_.Header()->biCompression, kFourccKxvc);
    std::vector<FakeDriverCall> formats = fake_.Calls(kIcmDecompressGetFormat),
                                begins = fake_.Calls(kIcmDecompressBegin);
    ASSERT_EQ(formats.size(), 1u);
    ASSERT_EQ(begins.size(), 1u);
    for (const FakeDriverCall& call : {formats[0], begins[0]}) {
        EXPECT_EQ(call.instanceId, 101u);
        EXPECT_EQ(call.input.biCompression, kFourccKxvc);
        EXPECT_EQ(call.output.biBitCount, 24);
        EXPECT_EQ(call.output.biWidth, 176);
        EXPECT_EQ(call.output.biHeight, 144);
    }

    frame_.Header()->biSizeImage = 1000;
    BlockHandle decoded = codec.Decompress(frame_);
    ASSERT_NE(decoded, 0u);
    EXPECT_EQ(codec.Decompress(frame_), decoded) << "one output block for the whole stream";
    std::vector<FakeDriverCall> decompressions = fake_.Calls(kIcmDecompress);
    ASSERT_EQ(decompressions.size(), 2u);
    EXPECT_EQ(decompressions[0].flags, 0u);
    EXPECT_EQ(decompressions[0].param2, DriverParam(sizeof(IcDecompress)));
    EXPECT_EQ(decompressions[0].input.biSizeImage, 1000u);

    // A byte count beyond the compressed-frame buffer never reaches the driver.
    frame_.Header()->biSizeImage = std::uint32_t(frame_.PixelCapacity() + 1);
    EXPECT_EQ(codec.Decompress(frame_), 0u);
    EXPECT_EQ(fake_.Calls(kIcmDecompress).size(), 2u);
    EXPECT_EQ(codec.EndDecompress(), 1);
    EXPECT_EQ(fake_.Calls(kIcmDecompressEnd).size(), 1u);
}

// 32-bit rows are asked for by beginning with them; a driver that refuses
// them gets the usual 24-bit conversation and the stream decodes as before.
TEST_F(CodecDriverTest, A32BitOutputRefusedByTheDriverFallsBackTo24Bits) {
    VideoCodec codec;
    EXPECT_EQ(codec.BeginDecompress(frame_, 32), 1);
    const std::vector<std::uint32_t> expected = {kIcmDecompressBegin, kIcmDecompressGetFormat, kIcmDecompressBegin};
    std::vector<std::uint32_t> sent;
    for (std::uint32_t message : fake_.Messages())
        if (message == kIcmDecompressBegin || message == kIcmDecompressGetFormat) sent.push_back(message);
    EXPECT_EQ(sent, expected);
    std::vector<FakeDriverCall> begins = fake_.Calls(kIcmDecompressBegin);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0].input.biCompression, kFourccKxvc);
    EXPECT_EQ(begins[0].output.biBitCount, 32);
    EXPECT_EQ(begins[0].output.biWidth, 176);
    EXPECT_EQ(begins[0].output.biHeight, -144) << "top-down rows";
    EXPECT_EQ(begins[1].output.biBitCount, 24);
    EXPECT_EQ(begins[1].output.biHeight, 144);

    frame_.Header()->biSizeImage = 1000;
    DibBuffer decoded(codec.Decompress(frame_));
    ASSERT_FALSE(decoded.IsEmpty());
    EXPECT_EQ(decoded.Header()->biBitCount, 24);
    EXPECT_EQ(decoded.Header()->biHeight, 144);
    EXPECT_GE(decoded.PixelCapacity(), 3 * 176 * 144);
    decoded.Detach();
    codec.EndDecompress();
}

TEST_F(CodecDriverTest, WithoutAUsableModuleEveryRequestFailsQuietly) {
    struct Case {
        const char* name;
        const char* path;
        DriverResult loadResult;
        std::vector<std::uint32_t> messages;
    };
    const Case cases[] = {
        {"missing file", "/nonexistent/libkxvc.so", 1, {}},
        {"a library without DriverProc", MODULE_WITHOUT_DRIVER_PROC, 1, {}},
        {"DRV_LOAD refused", FAKE_CODEC_MODULE, 0, {kDrvLoad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.Reset();
        fake_.SetLoadResult(c.loadResult);
        setenv("KOVANY_CODEC_MODULE", c.path, 1);
        {
            VideoCodec codec;
            EXPECT_EQ(CodecDriver::Instance().IsLoaded(), 0);
            EXPECT_EQ(codec.BeginCompress(frame_), 1);
            EXPECT_EQ(codec.Compress(frame_, 1), 0u);
            codec.EndCompress();
            EXPECT_EQ(codec.BeginDecompress(frame_), 1);
            EXPECT_EQ(codec.Decompress(frame_), 0u);
            codec.EndDecompress();
        }
        EXPECT_EQ(fake_.Messages(), c.messages) << "nothing after a refused load";
    }
}

}  // namespace

// The VP8 codec driver module through the codec objects, as two peers use
// it: one compresses camera frames, the other decodes what arrives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tests/video/CodecTestPicture.h"
#include "video/CodecDriver.h"
#include "video/DriverMessages.h"
#include "video/VideoCodec.h"

namespace {

using codec_test::CameraFormat;

// Budget of the fastest line (125,895 bytes per second) cut into 20 chunks a
// second, at 10 frames per second.
constexpr std::size_t kFrameBudget = 125895 / 20 * 20 / 10;

bool IsVp8KeyFrame(const std::vector<std::uint8_t>& frame) { return !frame.empty() && (frame[0] & 1) == 0; }

// One direction of a call: the sender's codec, the receiver's codec and the
// receiver's compressed-frame buffer, as the peer video stream holds them.
class Link {
  public:
    Link(int width, int height, int outputBits = 24) : width_(width), height_(height) {
        received_.Create(24, width, height);
        receiver_.BeginDecompress(received_, outputBits);
    }
    ~Link() {
        if (began_) sender_.EndCompress();
        receiver_.EndDecompress();
        received_.Free();
    }

    VideoCodec& Sender() { return sender_; }

    // Compresses frame; the bytes, or false when the codec returned null.
    bool Compress(const DibBuffer& frame, int keyFrame, std::vector<std::uint8_t>& bytes) {
        if (!began_) began_ = sender_.BeginCompress(frame);
        DibBuffer output(sender_.Compress(frame, keyFrame));
        if (output.IsEmpty()) return false;
        bytes.assign(output.Pixels(), output.Pixels() + output.Header()->biSizeImage);
        return true;
    }
    // Hands bytes to the receiver; the decoded picture's block or 0.
    BlockHandle Receive(const std::vector<std::uint8_t>& bytes) {
        if (!bytes.empty()) std::memcpy(received_.Pixels(), bytes.data(), bytes.size());
        received_.Header()->biSizeImage = std::uint32_t(bytes.size());
        return receiver_.Decompress(received_);
    }
    std::size_t Capacity() const { return std::size_t(3) * width_ * height_; }

  private:
    int width_, height_;
    int began_ = 0;
    VideoCodec sender_, receiver_;
    DibBuffer received_;
};

class CodecVp8Test : public ::testing::Test {
  protected:
    void SetUp() override { setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1); }
    void TearDown() override { unsetenv("KOVANY_CODEC_MODULE"); }

    // A 24-bit camera frame of the test picture.
    static void CameraFrame(DibBuffer& frame, int width, int height, int number,
                            CameraFormat format = CameraFormat::kRgb24) {
        frame.Free();
        ASSERT_EQ(
            codec_test::MakeCameraFrame(frame, format, width, height, codec_test::PictureBgr(width, height, number)),
            1);
    }
};

TEST_F(CodecVp8Test, TheModuleLoadsBesideTheCodecObjects) {
    VideoCodec codec;
    EXPECT_EQ(CodecDriver::Instance().IsLoaded(), 1) << CodecDriver::ModulePath();
}

TEST_F(CodecVp8Test, AMovingPictureAtQuality7000RoundTripsAbove30DbWithinTheFrameBudget) {
    struct Case {
        int width, height;
        std::size_t budget;  // 0: the larger size is checked for fidelity only
    };
    const Case cases[] = {{176, 144, kFrameBudget}, {352, 288, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Link link(c.width, c.height);
        DibBuffer frame;
        for (int number = 0; number < 30; ++number) {
            CameraFrame(frame, c.width, c.height, number);
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(link.Compress(frame, number == 0, bytes)) << "frame " << number;
            if (c.budget) {
                EXPECT_LE(bytes.size(), c.budget) << "frame " << number;
            }
            DibBuffer decoded(link.Receive(bytes));
            ASSERT_FALSE(decoded.IsEmpty()) << "frame " << number;
            EXPECT_EQ(decoded.Header()->biBitCount, 24);
            EXPECT_EQ(decoded.Header()->biWidth, c.width);
            EXPECT_EQ(decoded.Header()->biHeight, c.height);
            EXPECT_GE(codec_test::Psnr(decoded, codec_test::PictureBgr(c.width, c.height, number)), 30.0)
                << "frame " << number;
        }
        frame.Free();
    }
}

TEST_F(CodecVp8Test, KeyFramesComeFirstAndOnRequestOnly) {
    Link link(176, 144);
    DibBuffer frame;
    for (int number = 0; number < 12; ++number) {
        CameraFrame(frame, 176, 144, number);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(link.Compress(frame, number == 7, bytes));
        EXPECT_EQ(IsVp8KeyFrame(bytes), number == 0 || number == 7) << "frame " << number;
    }
    frame.Free();
}

TEST_F(CodecVp8Test, HigherQualityGivesLargerSharperFrames) {
    const std::int32_t qualities[] = {0, 3000, 7000, 10000};
    double lastBytes = 0, lastPsnr = 0;
    for (std::int32_t quality : qualities) {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        Link link(176, 144);
        link.Sender().SetQuality(quality);
        DibBuffer frame;
        double bytesTotal = 0, psnrTotal = 0;
        const int frames = 8;
        for (int number = 0; number < frames; ++number) {
            CameraFrame(frame, 176, 144, number);
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(link.Compress(frame, 0, bytes));
            EXPECT_LE(bytes.size(), link.Capacity());
            DibBuffer decoded(link.Receive(bytes));
            ASSERT_FALSE(decoded.IsEmpty());
            bytesTotal += double(bytes.size());
            psnrTotal += codec_test::Psnr(decoded, codec_test::PictureBgr(176, 144, number));
        }
        frame.Free();
        EXPECT_GT(bytesTotal / frames, lastBytes);
        EXPECT_GT(psnrTotal / frames, lastPsnr);
        lastBytes = bytesTotal / frames;
        lastPsnr = psnrTotal / frames;
    }
}

TEST_F(CodecVp8Test, EveryCameraFormatIsAcceptedRightWayUp) {
    struct Case {
        CameraFormat format;
        double minimumPsnr;  // the format's own loss (5-bit colour, 4 x 4 chroma) bounds it
    };
    const Case cases[] = {{CameraFormat::kRgb24, 30},
                          {CameraFormat::kRgb16, 29},
                          {CameraFormat::kI420, 30},
                          {CameraFormat::kYv12, 30},
                          {CameraFormat::kYvu9, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(codec_test::FormatName(c.format));
        Link link(176, 144);
        DibBuffer frame;
        for (int number = 0; number < 3; ++number) {
            CameraFrame(frame, 176, 144, number, c.format);
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(link.Compress(frame, 0, bytes));
            DibBuffer decoded(link.Receive(bytes));
            ASSERT_FALSE(decoded.IsEmpty());
            EXPECT_GE(codec_test::Psnr(decoded, codec_test::PictureBgr(176, 144, number)), c.minimumPsnr);
        }
        frame.Free();
    }
}

TEST_F(CodecVp8Test, ADecoderThatMissedAFrameRecoversAtTheRequestedKeyFrame) {
    Link link(176, 144);
    DibBuffer frame;
    for (int number = 0; number < 8; ++number) {
        CameraFrame(frame, 176, 144, number);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(link.Compress(frame, 0, bytes));
        if (number == 4) {
            link.Sender().RequestKeyFrame();  // frame 4 was dropped whole from the send queue
            continue;
        }
        if (number == 5) {
            EXPECT_TRUE(IsVp8KeyFrame(bytes));
        }
        DibBuffer decoded(link.Receive(bytes));
        ASSERT_FALSE(decoded.IsEmpty());
        if (number >= 5) {
            EXPECT_GE(codec_test::Psnr(decoded, codec_test::PictureBgr(176, 144, number)), 30.0);
        }
    }
    frame.Free();
}

TEST_F(CodecVp8Test, FramesOfAnotherSizeAreRefusedOnBothSides) {
    Link small(176, 144);
    DibBuffer frame;
    CameraFrame(frame, 176, 144, 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(small.Compress(frame, 1, bytes));
    // The camera changed size under a running stream: nothing is written.
    CameraFrame(frame, 352, 288, 1);
    EXPECT_FALSE(small.Compress(frame, 0, bytes));
    // A key frame of 352 x 288 arriving on a 176 x 144 stream.
    Link large(352, 288);
    ASSERT_TRUE(large.Compress(frame, 1, bytes));
    EXPECT_EQ(small.Receive(bytes), 0u);
    frame.Free();
}

// The screen's 32-bit rows straight from the decoder are the picture the
// 24-bit rows held, and a snapshot's 24-bit copy of them is those rows byte
// for byte. 90 x 70 pads its 24-bit rows; 352 x 288 is the call's size.
TEST_F(CodecVp8Test, ThirtyTwoBitTopDownRowsHoldTheTwentyFourBitPicture) {
    const int sizes[][2] = {{176, 144}, {352, 288}, {90, 70}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Link rgb24(width, height), rgb32(width, height, 32);
        DibBuffer frame;
        for (int number = 0; number < 4; ++number) {
            CameraFrame(frame, width, height, number);
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(rgb24.Compress(frame, number == 0, bytes));
            DibBuffer bottomUp(rgb24.Receive(bytes)), topDown(rgb32.Receive(bytes));
            ASSERT_FALSE(bottomUp.IsEmpty());
            ASSERT_FALSE(topDown.IsEmpty());
            const BitmapInfoHeader& header = *topDown.Header();
            EXPECT_EQ(header.biBitCount, 32);
            EXPECT_EQ(header.biWidth, width);
            EXPECT_EQ(header.biHeight, -height);
            EXPECT_EQ(header.biSizeImage, std::uint32_t(4 * width * height));
            const std::int64_t stride24 = DibStride(width, 24);
            int worst = 0;
            for (int row = 0; row < height; ++row) {
                const std::uint8_t* from24 = bottomUp.Pixels() + stride24 * (height - 1 - row);
                const std::uint8_t* from32 = topDown.Pixels() + std::int64_t(4) * width * row;
                for (int column = 0; column < width; ++column) {
                    for (int channel = 0; channel < 3; ++channel)
                        worst = std::max(worst, std::abs(from32[4 * column + channel] - from24[3 * column + channel]));
                    ASSERT_EQ(from32[4 * column + 3], 0xff) << "an opaque pixel at " << column << ", " << row;
                }
            }
            EXPECT_LE(worst, 1) << "frame " << number;

            DibBuffer copy;
            ASSERT_EQ(topDown.CopyAsBottomUp24(copy), 1);
            EXPECT_EQ(copy.Header()->biHeight, height);
            EXPECT_EQ(copy.Header()->biBitCount, 24);
            EXPECT_EQ(copy.Header()->biSizeImage, std::uint32_t(3 * width * height));
            for (int row = 0; row < height; ++row) {
                ASSERT_EQ(std::memcmp(copy.Pixels() + stride24 * row, bottomUp.Pixels() + stride24 * row,
                                      std::size_t(3 * width)),
                          0)
                    << "frame " << number << ", row " << row;
            }
            copy.Free();
        }
        frame.Free();
    }
}

// The decoder writes only into outputs it can fill: the 24-bit bottom-up
// rows it offers or 32-bit rows either way up, of the stream's size, and
// each frame only into the output decompression began with.
TEST_F(CodecVp8Test, DecompressionBeginsOnlyOnOutputsTheDecoderCanFill) {
    struct Case {
        const char* name;
        int bits, width, height;
        std::uint32_t compression;
        bool accepted;
    };
    const Case cases[] = {
        {"24-bit bottom-up", 24, 176, 144, kBiRgb, true},     {"24-bit top-down", 24, 176, -144, kBiRgb, false},
        {"32-bit top-down", 32, 176, -144, kBiRgb, true},     {"32-bit bottom-up", 32, 176, 144, kBiRgb, true},
        {"32-bit, another width", 32, 352, -144, kBiRgb, false}, {"32-bit, too few rows", 32, 176, -72, kBiRgb, false},
        {"32-bit bit fields", 32, 176, -144, 3, false},       {"16-bit", 16, 176, 144, kBiRgb, false},
    };
    CodecDriver& driver = CodecDriver::Instance();
    VideoCodec codec;  // keeps the module loaded
    const std::uintptr_t instance = driver.Open(kIcModeDecompress);
    BitmapInfoHeader input{sizeof(BitmapInfoHeader), 176, 144, 1, 24, kFourccKxvc, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapInfoHeader output{sizeof(BitmapInfoHeader), c.width, c.height, 1, std::uint16_t(c.bits), c.compression,
                                0, 0, 0, 0, 0};
        const DriverResult begun = driver.Send(instance, kIcmDecompressBegin, reinterpret_cast<DriverParam>(&input),
                                               reinterpret_cast<DriverParam>(&output));
        EXPECT_EQ(begun == kIcErrOk, c.accepted);
    }
    // Begun on 32-bit rows, a request naming 24-bit ones is refused before
    // anything is decoded.
    BitmapInfoHeader rgb32{sizeof(BitmapInfoHeader), 176, -144, 1, 32, kBiRgb, 0, 0, 0, 0, 0};
    ASSERT_EQ(driver.Send(instance, kIcmDecompressBegin, reinterpret_cast<DriverParam>(&input),
                          reinterpret_cast<DriverParam>(&rgb32)),
              kIcErrOk);
    Link link(176, 144);
    DibBuffer frame;
    CameraFrame(frame, 176, 144, 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(link.Compress(frame, 1, bytes));
    frame.Free();
    BitmapInfoHeader compressed = input;
    compressed.biSizeImage = std::uint32_t(bytes.size());
    BitmapInfoHeader rgb24{sizeof(BitmapInfoHeader), 176, 144, 1, 24, kBiRgb, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> rows(std::size_t(4) * 176 * 144, 0x5a);
    IcDecompress request{0, &compressed, bytes.data(), &rgb24, rows.data(), 0};
    EXPECT_EQ(driver.Send(instance, kIcmDecompress, reinterpret_cast<DriverParam>(&request), sizeof request),
              kIcErrBadFormat);
    EXPECT_EQ(rows, std::vector<std::uint8_t>(rows.size(), 0x5a)) << "nothing written";
    request.lpbiOutput = &rgb32;
    EXPECT_EQ(driver.Send(instance, kIcmDecompress, reinterpret_cast<DriverParam>(&request), sizeof request), kIcErrOk);
    EXPECT_NE(rows, std::vector<std::uint8_t>(rows.size(), 0x5a));
    driver.Send(instance, kDrvClose);
}

// Whatever arrives from the network, the decoder neither crashes nor writes
// outside its output (the sanitizer build checks the second); a key frame
// afterwards decodes as before.
TEST_F(CodecVp8Test, TheDecoderSurvivesArbitraryBytes) {
    Link link(176, 144);
    DibBuffer frame;
    std::vector<std::vector<std::uint8_t>> stream;
    for (int number = 0; number < 6; ++number) {
        CameraFrame(frame, 176, 144, number);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(link.Compress(frame, 0, bytes));
        stream.push_back(bytes);
    }
    std::mt19937 random(20240601);
    std::vector<std::vector<std::uint8_t>> payloads;
    for (int i = 0; i < 200; ++i) {  // random bytes of random lengths
        std::vector<std::uint8_t> payload(random() % 4000);
        for (auto& byte : payload) byte = std::uint8_t(random());
        payloads.push_back(payload);
    }
    for (const auto& frameBytes : stream) {  // truncated frames
        for (std::size_t length = 0; length < frameBytes.size(); length += 1 + frameBytes.size() / 40)
            payloads.emplace_back(frameBytes.begin(), frameBytes.begin() + std::ptrdiff_t(length));
    }
    for (int i = 0; i < 300; ++i) {  // valid frames with damaged bytes
        std::vector<std::uint8_t> damaged = stream[std::size_t(random()) % stream.size()];
        for (int flips = 0; flips < 1 + int(random() % 8); ++flips)
            damaged[random() % damaged.size()] ^= std::uint8_t(1 + random() % 255);
        payloads.push_back(damaged);
    }
    for (const auto& payload : payloads) {
        BlockHandle decoded = link.Receive(payload);
        if (decoded) {
            EXPECT_EQ(DibBuffer(decoded).Header()->biWidth, 176);
        }
    }

    link.Sender().RequestKeyFrame();
    std::vector<std::uint8_t> key;
    CameraFrame(frame, 176, 144, 6);
    ASSERT_TRUE(link.Compress(frame, 0, key));
    DibBuffer decoded(link.Receive(key));
    ASSERT_FALSE(decoded.IsEmpty());
    EXPECT_GE(codec_test::Psnr(decoded, codec_test::PictureBgr(176, 144, 6)), 30.0);
    frame.Free();
}

// On a slow line the frames come at the coarsest quantiser, a frame or two
// a second: there the large picture is coded with the thorough speed step,
// whose deltas are far shorter than the next finer quantiser gives with
// the fast step (one quantiser step alone saves a few per cent).
TEST_F(CodecVp8Test, AtTheCoarsestQualityTheLargePictureIsCodedInFewerBytes) {
    struct Coded {
        double deltaBytes = 0, psnr = 0;
    };
    auto code = [this](std::int32_t quality) {
        Link link(352, 288);
        link.Sender().SetQuality(quality);
        DibBuffer frame;
        Coded coded;
        const int frames = 10;
        for (int number = 0; number < frames; ++number) {
            CameraFrame(frame, 352, 288, number);
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(link.Compress(frame, 0, bytes));
            DibBuffer decoded(link.Receive(bytes));
            EXPECT_FALSE(decoded.IsEmpty());
            if (decoded.IsEmpty()) break;
            if (number > 0) coded.deltaBytes += double(bytes.size()) / (frames - 1);
            coded.psnr += codec_test::Psnr(decoded, codec_test::PictureBgr(352, 288, number)) / frames;
        }
        frame.Free();
        return coded;
    };
    const Coded coarsest = code(0), finer = code(80);  // quantisers 63 and 62
    std::printf("352 x 288 deltas: %.0f bytes at %.2f dB (quantiser 63), %.0f bytes at %.2f dB (62)\n",
                coarsest.deltaBytes, coarsest.psnr, finer.deltaBytes, finer.psnr);
    EXPECT_LE(coarsest.deltaBytes, finer.deltaBytes * 0.9);
    EXPECT_GE(coarsest.psnr, finer.psnr - 0.5);
}

}  // namespace

// The built-in camera's picture: deterministic, moving, and carrying a
// frame counter that survives the codec's lossy round trip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/DibBuffer.h"
#include "video/VideoCodec.h"
#include "video/testpattern/TestPatternDriver.h"
#include "video/testpattern/TestPatternPicture.h"

namespace {

struct Picture {
    BitmapInfoHeader header{};
    std::vector<unsigned char> pixels;
};

Picture Draw(std::uint32_t frame, int width, int height, std::uint16_t clockMs = 0) {
    Picture p;
    p.header.biSize = sizeof p.header;
    p.header.biWidth = width;
    p.header.biHeight = height;
    p.header.biPlanes = 1;
    p.header.biBitCount = 24;
    p.header.biSizeImage = static_cast<std::uint32_t>(DibStride(width, 24) * height);
    p.pixels.assign(p.header.biSizeImage, 0xAB);
    TestPatternPicture::Draw(frame, width, height, p.pixels.data(), static_cast<int>(DibStride(width, 24)), clockMs);
    return p;
}

TEST(TestPatternPicture, CounterAndClockReadBackAtEverySizeThatHoldsTheCode) {
    struct Case {
        std::uint32_t frame;
        std::uint16_t clockMs;
        int width, height;
    };
    const Case cases[] = {{0, 0, 176, 144},       {1, 0xFFFF, 176, 144},         {0xA5C3, 0x5A3C, 352, 288},
                          {65535, 1, 352, 288},   {65536 + 77, 40000, 320, 240}, {12345, 0x8000, 144, 64},
                          {999, 0x00FF, 150, 100}};
    for (const Case& c : cases) {
        Picture p = Draw(c.frame, c.width, c.height, c.clockMs);
        std::uint16_t counter = 0, clockMs = 0;
        ASSERT_EQ(TestPatternPicture::ReadCode(p.header, p.pixels.data(), counter, clockMs), 1)
            << c.frame << " at " << c.width << "x" << c.height;
        EXPECT_EQ(counter, std::uint16_t(c.frame & 0xFFFF));
        EXPECT_EQ(clockMs, c.clockMs);
    }
}

TEST(TestPatternPicture, ClockSpansCountForwardAcrossTheWrap) {
    const struct {
        std::uint16_t from, to;
        int span;
    } rows[] = {{100, 180, 80}, {65500, 40, 76}, {7, 7, 0}, {40, 39, 65535}};
    for (const auto& row : rows) EXPECT_EQ(TestPatternPicture::ClockSpan(row.from, row.to), row.span) << row.from;
}

TEST(TestPatternPicture, PicturesWithoutTheCodeAreNotRead) {
    std::uint16_t counter = 7;
    Picture small = Draw(5, 128, 96);  // narrower than the code
    EXPECT_EQ(TestPatternPicture::ReadCounter(small.header, small.pixels.data(), counter), 0);
    Picture low = Draw(5, 176, 63);  // lower than the code
    EXPECT_EQ(TestPatternPicture::ReadCounter(low.header, low.pixels.data(), counter), 0);
    Picture grey = Draw(5, 176, 144);
    std::fill(grey.pixels.begin(), grey.pixels.end(), 128);
    EXPECT_EQ(TestPatternPicture::ReadCounter(grey.header, grey.pixels.data(), counter), 0);
    EXPECT_EQ(counter, 7);
}

TEST(TestPatternPicture, SameFrameSamePictureAndEveryFrameMoves) {
    Picture a = Draw(40, 176, 144);
    Picture b = Draw(40, 176, 144);
    Picture next = Draw(41, 176, 144);
    EXPECT_EQ(a.pixels, b.pixels);
    // Away from the code and the digits, the picture itself moves.
    int changed = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != next.pixels[i];
    EXPECT_GT(changed, int(a.pixels.size()) / 4);
}

// Every pixel of a set of pictures, pinned by a hash of the whole buffer
// (row padding included): recorded clips, the benchmarks' reference coding
// and delay readings compare pictures across versions, so a faster drawing
// must draw exactly the same. The rows reach every part of the picture at
// its edges: the ramps' wrap, the ball and the checker entering and
// leaving, sizes without room for the code, odd widths with padding.
TEST(TestPatternPicture, DrawsExactlyThePinnedPictures) {
    struct Case {
        std::uint32_t frame;
        std::uint16_t clockMs;
        int width, height;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0, 352, 288, 0x352ad8d0cf50b412ull},
        {1, 0xFFFF, 352, 288, 0x7cf2fe43614657f9ull},
        {77, 12345, 352, 288, 0xdb84ddab1eb416a0ull},
        {65536 + 300, 0x8001, 352, 288, 0x7b446b85d91c5417ull},
        {0xFFFFFFFFu, 40000, 352, 288, 0x67bfddec511b7026ull},
        {40, 500, 176, 144, 0x66280c288ffa294cull},
        {191, 7, 176, 144, 0xac5af1704ce2422dull},
        {3, 9, 150, 40, 0x9fc9ab9c0023db9cull},
        {12, 3000, 128, 96, 0xeed37686cc227ab8ull},
        {5000, 1, 320, 240, 0xcb3eb81eb10521eaull},
        {9, 9, 1, 1, 0xaa9367a0e3285d18ull},
        {123457, 321, 33, 7, 0xf0b2ee24a677b4f0ull},
    };
    for (const Case& c : cases) {
        Picture p = Draw(c.frame, c.width, c.height, c.clockMs);
        std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
        for (unsigned char byte : p.pixels) hash = (hash ^ byte) * 0x100000001b3ull;
        EXPECT_EQ(hash, c.hash) << "frame " << c.frame << " at " << c.width << "x" << c.height << ": 0x" << std::hex
                                << hash;
    }
}

TEST(TestPatternPicture, RowPaddingIsLeftAlone) {
    Picture p = Draw(3, 150, 40);  // 450 bytes of pixels in 452-byte rows
    const std::int64_t stride = DibStride(150, 24);
    for (int row = 0; row < 40; ++row) {
        EXPECT_EQ(p.pixels[row * stride + 450], 0xAB);
        EXPECT_EQ(p.pixels[row * stride + 451], 0xAB);
    }
}

TEST(TestPatternDriver, TakesAnySizeUpToTheLimitInRgb) {
    TestPatternDriver driver;
    struct Case {
        int askedW, askedH, w, h;
    };
    const Case cases[] = {
        {176, 144, 176, 144}, {352, 288, 352, 288}, {320, 240, 320, 240}, {640, 480, 352, 288}, {100, 50, 100, 50}};
    for (const Case& c : cases) {
        BitmapInfoHeader asked{};
        asked.biWidth = c.askedW;
        asked.biHeight = c.askedH;
        asked.biBitCount = 16;
        asked.biCompression = MakeFourcc('Y', 'V', '1', '2');
        EXPECT_EQ(driver.SetFormat(asked), 1);
        BitmapInfoHeader format = driver.Format();
        EXPECT_EQ(format.biWidth, c.w);
        EXPECT_EQ(format.biHeight, c.h);
        EXPECT_EQ(format.biBitCount, 24);
        EXPECT_EQ(format.biCompression, kBiRgb);
        EXPECT_EQ(format.biSizeImage, std::uint32_t(DibStride(c.w, 24) * c.h));
    }
}

TEST(TestPatternDriver, EachCaptureIsTheNextFrameStampedWithTheClock) {
    TestPatternDriver driver;
    BitmapInfoHeader format = driver.Format();
    std::vector<unsigned char> pixels(format.biSizeImage);
    for (std::uint16_t expected = 0; expected < 3; ++expected) {
        const std::uint16_t before = TestPatternPicture::ClockNow();
        ASSERT_EQ(driver.Capture(pixels.data()), 1);
        const std::uint16_t after = TestPatternPicture::ClockNow();
        std::uint16_t counter = 0, clockMs = 0;
        ASSERT_EQ(TestPatternPicture::ReadCode(format, pixels.data(), counter, clockMs), 1);
        EXPECT_EQ(counter, expected);
        // Taken during the capture: between the two readings around it.
        EXPECT_LE(TestPatternPicture::ClockSpan(before, clockMs), TestPatternPicture::ClockSpan(before, after));
    }
}

// The counter and the capture time are for delay measurements across a
// call: they must be read the same after the frame has been compressed and
// decoded, at both picture sizes, from the coarsest quality a frame may be
// coded again at to the normal one.
TEST(TestPatternPicture, CounterAndClockSurviveTheCodec) {
    setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
    for (int size = 0; size < 2; ++size) {
        const int width = size ? 352 : 176;
        const int height = size ? 288 : 144;
        for (std::int32_t quality : {0, 1000, VideoCodec::kDefaultQuality}) {
            DibBuffer input;
            ASSERT_EQ(input.Create(24, width, height), 1);
            VideoCodec encoder;
            VideoCodec decoder;
            encoder.SetQuality(quality);
            encoder.BeginCompress(input);
            DibBuffer compressed;
            ASSERT_EQ(compressed.Create(24, width, height), 1);
            compressed.Header()->biCompression = MakeFourcc('K', 'X', 'V', 'C');
            decoder.BeginDecompress(compressed);
            for (std::uint32_t frame = 500; frame < 530; ++frame) {
                const auto clockMs = std::uint16_t(frame * 4099 + 61);  // every bit flips now and then
                TestPatternPicture::Draw(frame, width, height, input.Pixels(), int(DibStride(width, 24)), clockMs);
                DibBuffer coded(encoder.Compress(input, 0));
                ASSERT_FALSE(coded.IsEmpty());
                ASSERT_LE(coded.Header()->biSizeImage, compressed.PixelCapacity());
                std::memcpy(compressed.Pixels(), coded.Pixels(), coded.Header()->biSizeImage);
                compressed.Header()->biSizeImage = coded.Header()->biSizeImage;
                DibBuffer decoded(decoder.Decompress(compressed));
                ASSERT_FALSE(decoded.IsEmpty());
                std::uint16_t counter = 0, clockRead = 0;
                ASSERT_EQ(TestPatternPicture::ReadCode(*decoded.Header(), decoded.Pixels(), counter, clockRead), 1)
                    << "frame " << frame << " quality " << quality << " width " << width;
                EXPECT_EQ(counter, frame);
                EXPECT_EQ(clockRead, clockMs);
            }
            decoder.EndDecompress();
            encoder.EndCompress();
            compressed.Free();
            input.Free();
        }
    }
}

}  // namespace

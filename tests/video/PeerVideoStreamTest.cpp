// The peer video stream with the real codec module: sizes it accepts,
// frames it shows, and input it must survive.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fakes/FakeVideoWindows.h"
#include "video/VideoCodec.h"

using testing_support::DrawTestPicture;
using testing_support::FakePeerWindow;
using testing_support::Picture;

namespace {

StreamFormat Format(std::uint32_t width, std::uint32_t height) { return StreamFormat{1, width, height, 0x4356584B}; }

class PeerVideoStreamTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing_support::UseCodecModule(); }

    // Compressed frames of the test picture from a real encoder.
    std::vector<std::vector<unsigned char>> Encode(int width, int height, int count) {
        VideoCodec encoder;
        DibBuffer frame;
        frame.Create(24, width, height);
        std::vector<std::vector<unsigned char>> out;
        for (int n = 0; n < count; ++n) {
            Picture picture = DrawTestPicture(width, height, std::uint32_t(n));
            std::copy(picture.pixels.begin(), picture.pixels.end(), frame.Pixels());
            if (n == 0) encoder.BeginCompress(frame);
            DibBuffer compressed(encoder.Compress(frame, n == 0));
            if (compressed.IsEmpty()) break;
            out.emplace_back(compressed.Pixels(), compressed.Pixels() + compressed.Header()->biSizeImage);
        }
        encoder.EndCompress();
        frame.Free();
        return out;
    }

    FakePeerWindow window;
};

TEST_F(PeerVideoStreamTest, AcceptsOnlySizesASenderCanAnnounce) {
    struct Row {
        std::uint32_t width, height;
        int accepted;
    };
    const Row rows[] = {{176, 144, 1}, {352, 288, 1}, {1, 1, 1},     {0, 144, 0},
                        {176, 0, 0},   {353, 288, 0}, {352, 289, 0}, {0xFFFFFFFF, 144, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(window.stream.StartStream(Format(row.width, row.height)), row.accepted)
            << row.width << " x " << row.height;
    }
    // A refused size leaves the running stream as it was.
    EXPECT_EQ(window.stream.IsRunning(), 1);
    EXPECT_EQ(window.stream.PictureWidth(), 1);
    window.stream.StopStream();
}

TEST_F(PeerVideoStreamTest, DecodedFramesAreShownOnlyWhileTheWindowIsVisible) {
    auto frames = Encode(176, 144, 4);
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(window.stream.StartStream(Format(176, 144)), 1);
    window.stream.ReceiveFrame(frames[0].data(), std::uint32_t(frames[0].size()));
    EXPECT_EQ(window.view.framesShown.load(), 1);
    window.stream.SetWindowVisible(0);
    window.stream.ReceiveFrame(frames[1].data(), std::uint32_t(frames[1].size()));
    EXPECT_EQ(window.view.framesShown.load(), 1);  // decoded, not shown
    window.stream.SetWindowVisible(1);
    window.stream.ReceiveFrame(frames[2].data(), std::uint32_t(frames[2].size()));
    EXPECT_EQ(window.view.framesShown.load(), 2);
    Picture shown = window.view.Current();
    EXPECT_GE(testing_support::Psnr(DrawTestPicture(176, 144, 2), shown), 30.0);

    window.stream.StopStream();
    EXPECT_EQ(window.view.clears.load(), 1);  // the placeholder again
    EXPECT_TRUE(window.view.Current().pixels.empty());
    window.stream.ReceiveFrame(frames[3].data(), std::uint32_t(frames[3].size()));  // no stream: dropped
    EXPECT_EQ(window.view.framesShown.load(), 2);
    EXPECT_EQ(window.stream.PictureWidth(), 176);  // the size stays
}

TEST_F(PeerVideoStreamTest, LargestStreamHasBufferForThreeBytesPerPixelAndDropsLongerPayloads) {
    ASSERT_EQ(window.stream.StartStream(Format(352, 288)), 1);
    EXPECT_EQ(window.stream.PictureWidth(), 352);
    EXPECT_EQ(window.stream.PictureHeight(), 288);
    std::vector<unsigned char> tooLong(304128 + 1, 0x11);
    window.stream.ReceiveFrame(tooLong.data(), std::uint32_t(tooLong.size()));
    EXPECT_EQ(window.view.framesShown.load(), 0);
    window.stream.StopStream();
}

TEST_F(PeerVideoStreamTest, ArbitraryBytesNeverBreakTheDecoderAndAGoodFrameDecodesAfterwards) {
    auto frames = Encode(176, 144, 1);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(window.stream.StartStream(Format(176, 144)), 1);
    window.stream.ReceiveFrame(frames[0].data(), std::uint32_t(frames[0].size()));
    ASSERT_EQ(window.view.framesShown.load(), 1);
    Picture good = window.view.Current();

    std::mt19937 random(1234);
    std::vector<unsigned char> noise(76032);
    for (int round = 0; round < 200; ++round) {
        std::uint32_t length = random() % noise.size();
        for (std::uint32_t i = 0; i < length; ++i) noise[i] = static_cast<unsigned char>(random());
        if (round % 3 == 0 && length > 10) noise[0] = frames[0][0];  // looks like a frame start
        window.stream.ReceiveFrame(noise.data(), length);
    }
    window.stream.ReceiveFrame(nullptr, 0);
    // A truncated good frame too.
    window.stream.ReceiveFrame(frames[0].data(), std::uint32_t(frames[0].size() / 2));
    // The stream still decodes a good frame afterwards.
    window.stream.ReceiveFrame(frames[0].data(), std::uint32_t(frames[0].size()));
    Picture after = window.view.Current();
    EXPECT_GE(testing_support::Psnr(good, after), 30.0);
    window.stream.StopStream();
}

}  // namespace

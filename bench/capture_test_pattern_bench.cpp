// Test pattern camera: drawing time of one frame against the frame period
// of a 20 frames-per-second call, at both picture sizes, measured here.
// Prints the ratio of drawing time to the period: far below 1 means the
// camera costs the capture thread next to nothing.
#include <chrono>
#include <cstdio>
#include <vector>

#include "video/BitmapInfo.h"
#include "video/testpattern/TestPatternPicture.h"

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kFrames = 2000;
    constexpr double kPeriodMs = 50.0;  // the sender's tick
    const int sizes[][2] = {{176, 144}, {352, 288}};
    for (const auto& size : sizes) {
        const int width = size[0];
        const int height = size[1];
        const int stride = static_cast<int>(DibStride(width, 24));
        std::vector<unsigned char> pixels(std::size_t(stride) * height);
        unsigned checksum = 0;
        Clock::time_point start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            TestPatternPicture::Draw(static_cast<std::uint32_t>(frame), width, height, pixels.data(), stride);
            checksum += pixels[std::size_t(frame) % pixels.size()];
        }
        double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        double perFrameMs = totalMs / kFrames;
        std::printf(
            "%dx%d: %.3f ms per frame, %.4f of a %.0f ms frame period, %.4f of the 5 ms allowance"
            " (checksum %u)\n",
            width, height, perFrameMs, perFrameMs / kPeriodMs, kPeriodMs, perFrameMs / 5.0, checksum);
    }
    return 0;
}

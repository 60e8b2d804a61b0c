// Writes the "Test pattern" camera's pictures as raw top-down BGR frames to
// standard output, for another program to code the very pictures this phone
// sends (bench/compare_peer.py gives them to baresip as a video file).
//
// Usage: test_pattern_clip WIDTH HEIGHT FRAMES
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "video/BitmapInfo.h"
#include "video/testpattern/TestPatternPicture.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT FRAMES\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || frames < 0) return 2;
    const int stride = static_cast<int>(DibStride(width, 24));
    std::vector<unsigned char> dib(std::size_t(stride) * height);
    for (int frame = 0; frame < frames; ++frame) {
        TestPatternPicture::Draw(static_cast<std::uint32_t>(frame), width, height, dib.data(), stride);
        // The bitmap is stored bottom-up; the raw stream wants the top row first.
        for (int y = height - 1; y >= 0; --y) {
            if (std::fwrite(dib.data() + std::size_t(y) * stride, 3, std::size_t(width), stdout) != std::size_t(width))
                return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Reads the code of blocks the "Test pattern" camera draws (video/README.md)
// from a bitmap file, such as the snapshot of the peer picture the phone
// writes for command 1017, and prints its frame counter and capture time in
// milliseconds as "COUNTER CLOCK_MS". Prints "unreadable" (exit status 1)
// for a file that is no bottom-up 24- or 32-bit bitmap, whose header does
// not agree with its length, or whose picture carries no readable code.
// bench/glass_to_glass.py reads its snapshots with it.
//
// With --psnr it adds the luma PSNR of the 24-bit picture against the test
// pattern frame its code names; with --clip it reads raw top-down BGR frames
// of WIDTH x HEIGHT from standard input, frame n meant as the pattern's frame
// n (another coder's decoded output of bench/test_pattern_clip's pictures),
// and prints their mean luma PSNR: bench/compare_peer.py sets the two side by
// side.
//
// Usage: test_pattern_code [--psnr] FILE
//        test_pattern_code --clip WIDTH HEIGHT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/fakes/PictureQuality.h"
#include "video/BitmapInfo.h"
#include "video/testpattern/TestPatternPicture.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;      // "BM", file size, reserved, offset of the rows
constexpr std::int64_t kMaxFileBytes = 64 << 20;  // far above any picture of a call
constexpr std::int32_t kMaxSide = 1 << 15;        // keeps the row arithmetic far from overflow
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

std::uint32_t Le32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The picture's header and the address of its rows within file, or null
// when the header is not one this reader takes or the rows it describes do
// not lie whole within the file.
const unsigned char* Picture(const std::vector<unsigned char>& file, BitmapInfoHeader& header) {
    const std::int64_t size = std::int64_t(file.size());
    if (size < std::int64_t(kFileHeaderBytes + sizeof header) || file[0] != 'B' || file[1] != 'M') return nullptr;
    std::memcpy(&header, file.data() + kFileHeaderBytes, sizeof header);
    const std::int64_t rowsAt = Le32(file.data() + 10);
    if (header.biSize < sizeof header || std::int64_t(kFileHeaderBytes) + header.biSize > rowsAt || rowsAt > size) {
        return nullptr;
    }
    if (header.biWidth <= 0 || header.biWidth > kMaxSide || header.biHeight <= 0 || header.biHeight > kMaxSide ||
        (header.biBitCount != 24 && header.biBitCount != 32)) {
        return nullptr;
    }
    const std::int64_t rowsBytes = DibStride(header.biWidth, header.biBitCount) * header.biHeight;
    if (rowsBytes > size - rowsAt) return nullptr;
    return file.data() + rowsAt;
}

// Luma PSNR of bottom-up 24-bit rows of stride bytes against the pattern's
// frame `frame` drawn at the same size.
double PsnrAgainstPattern(std::uint32_t frame, std::uint16_t clockMs, int width, int height, const unsigned char* rows,
                          std::int64_t stride) {
    const std::int64_t packed = std::int64_t(width) * 3;
    std::vector<unsigned char> drawn(std::size_t(stride * height)), shown, wanted;
    TestPatternPicture::Draw(frame, width, height, drawn.data(), int(stride), clockMs);
    for (int y = 0; y < height; ++y) {
        shown.insert(shown.end(), rows + y * stride, rows + y * stride + packed);
        wanted.insert(wanted.end(), drawn.data() + y * stride, drawn.data() + y * stride + packed);
    }
    return testing_support::LumaPsnr(wanted.data(), shown.data(), std::size_t(width) * std::size_t(height));
}

int MeanClipPsnr(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 2;
    const std::int64_t stride = DibStride(width, 24), packed = std::int64_t(width) * 3;
    std::vector<unsigned char> topDown(std::size_t(packed * height)), rows(std::size_t(stride * height));
    double sum = 0;
    std::uint32_t frames = 0;
    while (std::fread(topDown.data(), 1, topDown.size(), stdin) == topDown.size()) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(rows.data() + (height - 1 - y) * stride, topDown.data() + y * packed, std::size_t(packed));
        }
        sum += PsnrAgainstPattern(frames++, 0, width, height, rows.data(), stride);
    }
    if (frames == 0) {
        std::puts("unreadable");
        return 1;
    }
    std::printf("%.2f %u\n", sum / frames, unsigned(frames));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--clip") == 0) return MeanClipPsnr(std::atoi(argv[2]), std::atoi(argv[3]));
    const bool psnr = argc == 3 && std::strcmp(argv[1], "--psnr") == 0;
    if (argc != 2 && !psnr) {
        std::fprintf(stderr, "usage: %s [--psnr] FILE | --clip WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], path);
        return 2;
    }
    const std::streamoff length = in.tellg();
    if (length < 0 || length > kMaxFileBytes) {
        std::puts("unreadable");
        return 1;
    }
    std::vector<unsigned char> file(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), length)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path);
        return 2;
    }
    BitmapInfoHeader header{};
    const unsigned char* rows = Picture(file, header);
    std::uint16_t counter = 0, clockMs = 0;
    if (!rows || !TestPatternPicture::ReadCode(header, rows, counter, clockMs)) {
        std::puts("unreadable");
        return 1;
    }
    if (!psnr) {
        std::printf("%u %u\n", unsigned(counter), unsigned(clockMs));
        return 0;
    }
    if (header.biBitCount != 24) {
        std::puts("unreadable");
        return 1;
    }
    const double quality = PsnrAgainstPattern(counter, clockMs, header.biWidth, header.biHeight, rows,
                                              DibStride(header.biWidth, header.biBitCount));
    std::printf("%u %u %.2f\n", unsigned(counter), unsigned(clockMs), quality);
    return 0;
}

// Reads the code of blocks the "Test pattern" camera draws (video/README.md)
// from a bitmap file, such as the snapshot of the peer picture the phone
// writes for command 1017, and prints its frame counter and capture time in
// milliseconds as "COUNTER CLOCK_MS". Prints "unreadable" (exit status 1)
// for a file that is no bottom-up 24- or 32-bit bitmap, whose header does
// not agree with its length, or whose picture carries no readable code.
// bench/glass_to_glass.py reads its snapshots with it.
//
// Usage: test_pattern_code FILE
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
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
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 2;
    }
    BitmapInfoHeader header{};
    const unsigned char* rows = Picture(file, header);
    std::uint16_t counter = 0, clockMs = 0;
    if (!rows || !TestPatternPicture::ReadCode(header, rows, counter, clockMs)) {
        std::puts("unreadable");
        return 1;
    }
    std::printf("%u %u\n", unsigned(counter), unsigned(clockMs));
    return 0;
}

#pragma once
// The 40-byte header in front of every packed bitmap (frames, skins,
// placeholders): little-endian fields without padding. A positive height
// means the rows are stored bottom-up; 24-bit rows are blue, green, red.

#include <cstdint>

struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the bitmap header is 40 bytes on the wire and in files");

constexpr std::uint32_t kBiRgb = 0;

constexpr std::uint32_t MakeFourcc(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}

// Bytes per pixel row: rows of a packed bitmap start on 4-byte boundaries.
constexpr std::int64_t DibStride(std::int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// The header of an uncompressed bottom-up 24-bit picture, the format every
// camera driver delivers.
inline BitmapInfoHeader Bgr24Header(int width, int height) {
    BitmapInfoHeader header{};
    header.biSize = sizeof(BitmapInfoHeader);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = kBiRgb;
    header.biSizeImage = static_cast<std::uint32_t>(DibStride(width, 24) * height);
    return header;
}

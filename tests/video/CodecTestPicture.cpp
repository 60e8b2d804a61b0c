#include "tests/video/CodecTestPicture.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/fakes/PictureQuality.h"

namespace codec_test {

namespace {

std::uint8_t Clamp(double value) { return std::uint8_t(std::clamp(value, 0.0, 255.0)); }

// A fixed pseudo-random texture value for a texture cell.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}  // namespace

std::vector<std::uint8_t> PictureBgr(int width, int height, int frame) {
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 3);
    const int squareX = (10 + 5 * frame) % std::max(1, width - 30), squareY = height / 3;
    const double circleX = width * (0.5 + 0.3 * std::sin(frame * 0.2)), circleY = height * 0.65;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 2.0 * frame, py = y + 1.0 * frame;  // the scene pans
            double blue = 128 + 50 * std::sin(px * 0.21) + 30 * std::sin((px + py) * 0.06);
            double green = 128 + 45 * std::sin(py * 0.17 + frame * 0.1) + 35 * std::cos(px * 0.05);
            const double zone = (x - width / 2.0) * (x - width / 2.0) + (y - height / 2.0) * (y - height / 2.0);
            double red = 128 + 70 * std::sin(zone * 0.004);
            // A panning texture of 4 x 4 cells in the lower left quarter.
            if (x < width / 2 && y > height / 2) {
                const double texture = double(Hash(std::uint32_t(px) / 4, std::uint32_t(py) / 4) & 0xff) - 128;
                blue += texture * 0.5;
                green += texture * 0.5;
                red += texture * 0.5;
            }
            // A white square with a black border and a dark disc move across.
            if (x >= squareX && x < squareX + 24 && y >= squareY && y < squareY + 24) {
                const bool border = x < squareX + 3 || x >= squareX + 21 || y < squareY + 3 || y >= squareY + 21;
                blue = green = red = border ? 0 : 255;
            }
            if ((x - circleX) * (x - circleX) + (y - circleY) * (y - circleY) < 100) {
                blue = 40;
                green = 20;
                red = 200;
            }
            std::uint8_t* pixel = &rows[(std::size_t(y) * width + x) * 3];
            pixel[0] = Clamp(blue);
            pixel[1] = Clamp(green);
            pixel[2] = Clamp(red);
        }
    }
    return rows;
}

const char* FormatName(CameraFormat format) {
    switch (format) {
        case CameraFormat::kRgb24:
            return "RGB 24";
        case CameraFormat::kRgb16:
            return "RGB 16";
        case CameraFormat::kI420:
            return "I420";
        case CameraFormat::kYv12:
            return "YV12";
        case CameraFormat::kYvu9:
            return "YVU9";
    }
    return "?";
}

int MakeCameraFrame(DibBuffer& buffer, CameraFormat format, int width, int height,
                    const std::vector<std::uint8_t>& picture) {
    const int bgrStride = width * 3;
    const std::size_t lumaBytes = std::size_t(width) * height;
    const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
    std::size_t bytes = 0;
    std::uint32_t compression = kBiRgb;
    int bits = 24;
    switch (format) {
        case CameraFormat::kRgb24:
            bytes = std::size_t(DibStride(width, 24)) * height;
            break;
        case CameraFormat::kRgb16:
            bits = 16;
            bytes = std::size_t(DibStride(width, 16)) * height;
            break;
        case CameraFormat::kI420:
            bits = 16;
            compression = MakeFourcc('I', '4', '2', '0');
            bytes = 2 * lumaBytes;
            break;
        case CameraFormat::kYv12:
            bits = 16;
            compression = MakeFourcc('Y', 'V', '1', '2');
            bytes = 2 * lumaBytes;
            break;
        case CameraFormat::kYvu9:
            bits = 9;
            compression = MakeFourcc('Y', 'V', 'U', '9');
            bytes = 9 * lumaBytes / 8;
            break;
    }
    BlockHandle block = blockstore::Alloc(sizeof(BitmapInfoHeader) + bytes, true);
    if (!block) return 0;
    auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(block));
    *header = BitmapInfoHeader{};
    header->biSize = sizeof(BitmapInfoHeader);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = std::uint16_t(bits);
    header->biCompression = compression;
    header->biSizeImage = std::uint32_t(bytes);
    std::uint8_t* pixels = reinterpret_cast<std::uint8_t*>(header + 1);

    // The YUV formats come from one I420 conversion (libyuv's RGB24 is blue, green, red).
    std::vector<std::uint8_t> y(lumaBytes), u(std::size_t(halfWidth) * halfHeight), v(u.size());
    libyuv::RGB24ToI420(picture.data(), bgrStride, y.data(), width, u.data(), halfWidth, v.data(), halfWidth, width,
                        height);
    switch (format) {
        case CameraFormat::kRgb24:
            for (int row = 0; row < height; ++row)
                std::memcpy(pixels + std::size_t(height - 1 - row) * DibStride(width, 24),
                            &picture[std::size_t(row) * bgrStride], std::size_t(bgrStride));
            break;
        case CameraFormat::kRgb16: {
            std::vector<std::uint8_t> argb(lumaBytes * 4);
            libyuv::RGB24ToARGB(picture.data(), bgrStride, argb.data(), width * 4, width, height);
            // Negative height writes the 5-5-5 rows bottom-up.
            libyuv::ARGBToARGB1555(argb.data(), width * 4, pixels, int(DibStride(width, 16)), width, -height);
            break;
        }
        case CameraFormat::kI420:
        case CameraFormat::kYv12: {
            const bool vFirst = format == CameraFormat::kYv12;
            std::memcpy(pixels, y.data(), lumaBytes);
            std::memcpy(pixels + lumaBytes, (vFirst ? v : u).data(), u.size());
            std::memcpy(pixels + lumaBytes + u.size(), (vFirst ? u : v).data(), u.size());
            break;
        }
        case CameraFormat::kYvu9: {
            const int quarterWidth = width / 4, quarterHeight = height / 4;
            const std::size_t chromaBytes = std::size_t(quarterWidth) * quarterHeight;
            std::memcpy(pixels, y.data(), lumaBytes);
            libyuv::ScalePlane(v.data(), halfWidth, halfWidth, halfHeight, pixels + lumaBytes, quarterWidth,
                               quarterWidth, quarterHeight, libyuv::kFilterBox);
            libyuv::ScalePlane(u.data(), halfWidth, halfWidth, halfHeight, pixels + lumaBytes + chromaBytes,
                               quarterWidth, quarterWidth, quarterHeight, libyuv::kFilterBox);
            break;
        }
    }
    blockstore::Unlock(block);
    buffer.Attach(block);
    return 1;
}

double Psnr(const DibBuffer& decoded, const std::vector<std::uint8_t>& picture) {
    const BitmapInfoHeader& header = *decoded.Header();
    const int width = header.biWidth, height = header.biHeight;
    const std::int64_t stride = DibStride(width, 24);
    std::vector<std::uint8_t> topDown(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row)
        std::memcpy(&topDown[std::size_t(row) * width * 3], decoded.Pixels() + std::size_t(height - 1 - row) * stride,
                    std::size_t(width) * 3);
    return Psnr(topDown, picture);
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return testing_support::LumaPsnr(a.data(), b.data(), std::min(a.size(), b.size()) / 3);
}

}  // namespace codec_test

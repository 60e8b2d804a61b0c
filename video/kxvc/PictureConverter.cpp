#include "video/kxvc/PictureConverter.h"

#include <libyuv.h>

#include <cstdlib>

namespace kxvc {

namespace {

constexpr std::uint32_t kFourccI420 = MakeFourcc('I', '4', '2', '0');
constexpr std::uint32_t kFourccYv12 = MakeFourcc('Y', 'V', '1', '2');
constexpr std::uint32_t kFourccYvu9 = MakeFourcc('Y', 'V', 'U', '9');

int HalfUp(int side) { return (side + 1) / 2; }

// The three planes of a planar frame with its chroma of (chromaWidth, chromaHeight).
struct Planes {
    const std::uint8_t* y;
    const std::uint8_t* u;
    const std::uint8_t* v;
    int chromaWidth;
    int chromaHeight;
};

// Planar frames store Y, then the two chroma planes; vFirst for YV12 and YVU9.
Planes SplitPlanes(const std::uint8_t* pixels, int width, int height, int chromaWidth, int chromaHeight, bool vFirst) {
    const std::uint8_t* first = pixels + std::size_t(width) * height;
    const std::uint8_t* second = first + std::size_t(chromaWidth) * chromaHeight;
    return Planes{pixels, vFirst ? second : first, vFirst ? first : second, chromaWidth, chromaHeight};
}

}  // namespace

int PictureConverter::AcceptsInput(const BitmapInfoHeader& format) {
    const int width = format.biWidth;
    const int height = std::abs(format.biHeight);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
    switch (format.biCompression) {
        case kBiRgb:
            return format.biBitCount == 24 || format.biBitCount == 16;
        case kFourccI420:
        case kFourccYv12:
            return 1;
        case kFourccYvu9:
            return width >= 4 && height >= 4;
        default:
            return 0;
    }
}

int PictureConverter::ToI420(const BitmapInfoHeader& format, const std::uint8_t* pixels, vpx_image_t& picture) {
    if (!AcceptsInput(format) || !pixels) return 0;
    const int width = format.biWidth;
    const int height = std::abs(format.biHeight);
    if (int(picture.d_w) != width || int(picture.d_h) != height) return 0;
    std::uint8_t* y = picture.planes[VPX_PLANE_Y];
    std::uint8_t* u = picture.planes[VPX_PLANE_U];
    std::uint8_t* v = picture.planes[VPX_PLANE_V];
    const int ys = picture.stride[VPX_PLANE_Y], us = picture.stride[VPX_PLANE_U], vs = picture.stride[VPX_PLANE_V];

    if (format.biCompression == kBiRgb) {
        // libyuv reads rows bottom-up when given a negative height.
        const int rows = format.biHeight > 0 ? -height : height;
        const int stride = int(DibStride(width, format.biBitCount));
        if (format.biBitCount == 24) return libyuv::RGB24ToI420(pixels, stride, y, ys, u, us, v, vs, width, rows) == 0;
        return libyuv::ARGB1555ToI420(pixels, stride, y, ys, u, us, v, vs, width, rows) == 0;
    }
    if (format.biCompression == kFourccYvu9) {
        Planes in = SplitPlanes(pixels, width, height, width / 4, height / 4, true);
        libyuv::CopyPlane(in.y, width, y, ys, width, height);
        libyuv::ScalePlane(in.u, in.chromaWidth, in.chromaWidth, in.chromaHeight, u, us, HalfUp(width), HalfUp(height),
                           libyuv::kFilterBilinear);
        libyuv::ScalePlane(in.v, in.chromaWidth, in.chromaWidth, in.chromaHeight, v, vs, HalfUp(width), HalfUp(height),
                           libyuv::kFilterBilinear);
        return 1;
    }
    Planes in = SplitPlanes(pixels, width, height, HalfUp(width), HalfUp(height), format.biCompression == kFourccYv12);
    return libyuv::I420Copy(in.y, width, in.u, in.chromaWidth, in.v, in.chromaWidth, y, ys, u, us, v, vs, width,
                            height) == 0;
}

int PictureConverter::AcceptsOutput(const BitmapInfoHeader& format, int width, int height) {
    if (format.biWidth != width) return 0;
    if (format.biBitCount == 24) return format.biHeight == height;
    return format.biBitCount == 32 && format.biCompression == kBiRgb &&
           (format.biHeight == height || format.biHeight == -height);
}

void PictureConverter::ToRows(const vpx_image_t& picture, const BitmapInfoHeader& format, std::uint8_t* rows) {
    const int width = int(picture.d_w);
    const int height = int(picture.d_h);
    const int stride = int(DibStride(width, format.biBitCount));
    // libyuv writes the rows bottom-up when given a negative height.
    const int storedHeight = format.biHeight > 0 ? -height : height;
    const std::uint8_t* y = picture.planes[VPX_PLANE_Y];
    const std::uint8_t* u = picture.planes[VPX_PLANE_U];
    const std::uint8_t* v = picture.planes[VPX_PLANE_V];
    const int ys = picture.stride[VPX_PLANE_Y], us = picture.stride[VPX_PLANE_U], vs = picture.stride[VPX_PLANE_V];
    // libyuv's RGB24 is blue, green, red in memory and its ARGB blue, green,
    // red, alpha: the bitmap's pixel layouts at 24 and 32 bits.
    if (format.biBitCount == 32) {
        libyuv::I420ToARGB(y, ys, u, us, v, vs, rows, stride, width, storedHeight);
    } else {
        libyuv::I420ToRGB24(y, ys, u, us, v, vs, rows, stride, width, storedHeight);
    }
}

}  // namespace kxvc

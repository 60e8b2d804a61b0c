#pragma once
// Pixel format conversions of the codec driver, done with libyuv: every
// frame format a camera may deliver into the encoder's I420 picture, and the
// decoder's I420 picture into the rows of an uncompressed bitmap.
//
// Accepted input (biCompression, biBitCount): uncompressed RGB at 24 bits
// (blue, green, red) or 16 bits (5-5-5), rows bottom-up for a positive
// height, top-down for a negative one; the planar "I420" (Y, U, V), "YV12"
// (Y, V, U), both with 2 x 2 chroma, and "YVU9" (Y, V, U with 4 x 4 chroma),
// whose rows are always top-down.

#include <vpx/vpx_image.h>

#include <cstdint>

#include "video/BitmapInfo.h"

namespace kxvc {

class PictureConverter {
  public:
    // 1 when frames of this format can be converted (size checks included).
    static int AcceptsInput(const BitmapInfoHeader& format);
    // Converts a frame of format (its pixels at pixels) into picture, whose
    // size is the format's. 1 on success.
    static int ToI420(const BitmapInfoHeader& format, const std::uint8_t* pixels, vpx_image_t& picture);
    // 1 when the decoder can write its pictures into bitmaps of this format
    // at width x height: 24 bits bottom-up (the format it offers), or 32 bits
    // (blue, green, red, unused) stored either way up.
    static int AcceptsOutput(const BitmapInfoHeader& format, int width, int height);
    // Writes picture as rows of an accepted output format, DibStride apart.
    static void ToRows(const vpx_image_t& picture, const BitmapInfoHeader& format, std::uint8_t* rows);
    // The largest side VP8 can code.
    static constexpr int kMaxSide = 16383;
};

}  // namespace kxvc

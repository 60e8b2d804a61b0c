#pragma once
// How a frame lies in a V4L2 stream buffer, and turning it into the capture
// window's packed bottom-up 24-bit rows. Pure code over the format the
// device reported, so tests run it on recorded buffers.

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>

class V4l2FrameLayout {
  public:
    // Larger frames than this are refused: no camera delivers them, and a
    // frame block of that size is a device's error.
    static constexpr int kMaxSide = 8192;  // pixels

    // The request for a frame of about width x height pixels in 24-bit
    // blue-green-red, which libv4l2 converts every camera format to.
    static v4l2_format Request(int width, int height);
    // The layout of the format the device took; false when it cannot be
    // used: another pixel format, an empty or oversized frame.
    static bool FromFormat(const v4l2_pix_format& format, V4l2FrameLayout* layout);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::int64_t BytesPerLine() const { return bytesPerLine_; }
    // Bytes a buffer must hold for a whole frame: every row but the last at
    // the device's stride, the last one its pixels only.
    std::uint64_t FrameBytes() const;
    // Writes the top-down frame of source (available bytes) into pixels as
    // bottom-up rows of DibStride(width, 24) bytes, leaving out the
    // device's row padding. 0, with pixels untouched, when source holds less
    // than a whole frame.
    int CopyBottomUp(const unsigned char* source, std::size_t available, unsigned char* pixels) const;

  private:
    int width_ = 0;                  // pixels
    int height_ = 0;                 // pixels
    std::int64_t bytesPerLine_ = 0;  // of the device's top-down rows, at least 3 x width
};

#include "video/v4l2/V4l2FrameLayout.h"

#include <algorithm>
#include <cstring>

#include "video/BitmapInfo.h"

v4l2_format V4l2FrameLayout::Request(int width, int height) {
    v4l2_format wanted{};
    wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    wanted.fmt.pix.width = static_cast<std::uint32_t>(std::clamp(width, 1, kMaxSide));
    wanted.fmt.pix.height = static_cast<std::uint32_t>(std::clamp(height, 1, kMaxSide));
    wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    wanted.fmt.pix.field = V4L2_FIELD_ANY;
    return wanted;
}

bool V4l2FrameLayout::FromFormat(const v4l2_pix_format& format, V4l2FrameLayout* layout) {
    if (format.pixelformat != V4L2_PIX_FMT_BGR24) return false;
    if (format.width == 0 || format.height == 0 || format.width > kMaxSide || format.height > kMaxSide) return false;
    layout->width_ = static_cast<int>(format.width);
    layout->height_ = static_cast<int>(format.height);
    // A device that leaves the stride out (0) packs its rows.
    layout->bytesPerLine_ = std::max<std::int64_t>(format.bytesperline, std::int64_t(format.width) * 3);
    return true;
}

std::uint64_t V4l2FrameLayout::FrameBytes() const {
    if (height_ == 0) return 0;
    return std::uint64_t(bytesPerLine_) * std::uint64_t(height_ - 1) + std::uint64_t(width_) * 3;
}

int V4l2FrameLayout::CopyBottomUp(const unsigned char* source, std::size_t available, unsigned char* pixels) const {
    if (!source || !pixels || height_ == 0 || available < FrameBytes()) return 0;
    const std::int64_t stride = DibStride(width_, 24);
    const std::size_t rowBytes = std::size_t(width_) * 3;
    for (int y = 0; y < height_; ++y) {
        std::memcpy(pixels + (height_ - 1 - y) * stride, source + y * bytesPerLine_, rowBytes);
    }
    return 1;
}

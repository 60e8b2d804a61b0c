#include "video/v4l2/V4l2FrameScaler.h"

#include <libyuv/scale_rgb.h>

#include <cstdint>
#include <limits>

#include "video/BitmapInfo.h"

V4l2FrameScaler::V4l2FrameScaler(const V4l2FrameLayout& camera, FrameSize picture)
    : camera_(camera), picture_(picture) {
    const std::int64_t w = camera.Width(), h = camera.Height();
    crop_ = {0, 0, camera.Width(), camera.Height()};
    if (picture.width <= 0 || picture.height <= 0 || w == 0 || h == 0) return;
    // Whichever side is too long for the picture's shape is cut on both ends.
    if (w * picture.height > h * picture.width) {
        crop_.width = int(h * picture.width / picture.height);
        crop_.x = (camera.Width() - crop_.width) / 2;
    } else {
        crop_.height = int(w * picture.height / picture.width);
        crop_.y = (camera.Height() - crop_.height) / 2;
    }
}

int V4l2FrameScaler::Convert(const unsigned char* source, std::size_t available, unsigned char* pixels) const {
    if (picture_ == FrameSize{camera_.Width(), camera_.Height()}) {
        return camera_.CopyBottomUp(source, available, pixels);
    }
    if (!source || !pixels || picture_.width <= 0 || crop_.width <= 0 || crop_.height <= 0 ||
        available < camera_.FrameBytes() || camera_.BytesPerLine() > std::numeric_limits<int>::max()) {
        return 0;
    }
    const unsigned char* corner = source + std::int64_t(crop_.y) * camera_.BytesPerLine() + std::int64_t(crop_.x) * 3;
    const int stride = int(DibStride(picture_.width, 24));
    // Written from the last row up, which turns the picture bottom-up.
    unsigned char* lastRow = pixels + std::int64_t(picture_.height - 1) * stride;
    return libyuv::RGBScale(corner, int(camera_.BytesPerLine()), crop_.width, crop_.height, lastRow, -stride,
                            picture_.width, picture_.height, libyuv::kFilterBox) == 0
               ? 1
               : 0;
}

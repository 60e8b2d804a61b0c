#pragma once
// Turns the camera's frame into the picture the phone sends. A camera
// rarely offers the phone's picture sizes (most USB cameras start at
// 640 x 480), so a frame of another size is cut to the picture's shape
// around its centre and scaled to the picture's size; a frame of the
// picture's own size is only turned bottom-up. Pure code over the camera's
// layout, so tests run it on recorded frames.

#include <cstddef>

#include "video/capture/CaptureDriver.h"
#include "video/v4l2/V4l2FrameLayout.h"

class V4l2FrameScaler {
  public:
    struct Crop {
        int x = 0, y = 0, width = 0, height = 0;  // pixels of the camera's frame
    };

    V4l2FrameScaler() = default;
    V4l2FrameScaler(const V4l2FrameLayout& camera, FrameSize picture);

    FrameSize Picture() const { return picture_; }
    // The part of the camera's frame the picture shows: the largest one of
    // the picture's shape, centred.
    Crop Cropped() const { return crop_; }
    // Writes the picture made of the top-down camera frame in source
    // (available bytes) into pixels as bottom-up rows of
    // DibStride(picture width, 24) bytes. 0, with pixels untouched, when
    // source holds less than a whole frame.
    int Convert(const unsigned char* source, std::size_t available, unsigned char* pixels) const;

  private:
    V4l2FrameLayout camera_;
    FrameSize picture_;
    Crop crop_;
};

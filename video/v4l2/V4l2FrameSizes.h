#pragma once
// The frame sizes a V4L2 camera offers, from the device's answers to
// VIDIOC_ENUM_FRAMESIZES, the size to film in for a picture, and the sizes
// the format dialog offers. Pure code, so tests run it on recorded answers.

#include <linux/videodev2.h>

#include <vector>

#include "video/capture/CaptureDriver.h"

namespace v4l2sizes {

// Discrete sizes as listed; a stepwise or continuous range (one answer) as
// the common camera sizes that lie on it; then the current size if it is
// not among them (an empty current size is left out). Smallest first, each
// size once.
std::vector<FrameSize> FromAnswers(const std::vector<v4l2_frmsizeenum>& answers, FrameSize current);

// The camera size a picture is made from: the picture's own size when the
// camera offers it, else the smallest offered size that covers it (cut and
// scaled down, the picture stays sharp), else the largest offered size;
// the picture's size when the camera lists none.
FrameSize CameraSizeFor(const std::vector<FrameSize>& offered, FrameSize picture);

// The sizes the format dialog offers: the phone's picture sizes, which the
// driver makes from any camera size, and the camera's own. Smallest first.
std::vector<FrameSize> Offered(const std::vector<FrameSize>& cameraSizes);

}  // namespace v4l2sizes

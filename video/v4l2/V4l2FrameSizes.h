#pragma once
// The frame sizes the format dialog offers for a V4L2 camera, from the
// device's answers to VIDIOC_ENUM_FRAMESIZES. Pure code, so tests run it on
// recorded answers.

#include <linux/videodev2.h>

#include <vector>

#include "video/capture/CaptureDriver.h"

namespace v4l2sizes {

// Discrete sizes as listed; a stepwise or continuous range (one answer) as
// the common camera sizes that lie on it; then the current size if it is
// not among them. Smallest first, each size once.
std::vector<FrameSize> FromAnswers(const std::vector<v4l2_frmsizeenum>& answers, FrameSize current);

}  // namespace v4l2sizes

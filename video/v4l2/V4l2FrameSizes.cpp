#include "video/v4l2/V4l2FrameSizes.h"

#include <algorithm>

namespace v4l2sizes {

namespace {

// Sizes offered when a device describes its sizes as a range.
constexpr FrameSize kCommonSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};

// Whether value is one of min, min + step, ... max.
bool OnSteps(int value, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
    if (value < 0 || std::uint32_t(value) < min || std::uint32_t(value) > max) return false;
    return step == 0 || (std::uint32_t(value) - min) % step == 0;
}

// The phone's two picture sizes.
constexpr FrameSize kPictureSizes[] = {{176, 144}, {352, 288}};

std::int64_t Area(const FrameSize& s) { return std::int64_t(s.width) * s.height; }

bool Smaller(const FrameSize& a, const FrameSize& b) {
    return Area(a) < Area(b) || (Area(a) == Area(b) && a.width < b.width);
}

// Smallest first, each size once, empty sizes left out.
std::vector<FrameSize> SortedUnique(std::vector<FrameSize> sizes) {
    std::sort(sizes.begin(), sizes.end(), Smaller);
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    sizes.erase(
        std::remove_if(sizes.begin(), sizes.end(), [](const FrameSize& s) { return s.width <= 0 || s.height <= 0; }),
        sizes.end());
    return sizes;
}

}  // namespace

std::vector<FrameSize> FromAnswers(const std::vector<v4l2_frmsizeenum>& answers, FrameSize current) {
    std::vector<FrameSize> sizes;
    for (const v4l2_frmsizeenum& answer : answers) {
        if (answer.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({static_cast<int>(answer.discrete.width), static_cast<int>(answer.discrete.height)});
            continue;
        }
        const v4l2_frmsize_stepwise& range = answer.stepwise;
        for (FrameSize common : kCommonSizes) {
            if (OnSteps(common.width, range.min_width, range.max_width, range.step_width) &&
                OnSteps(common.height, range.min_height, range.max_height, range.step_height)) {
                sizes.push_back(common);
            }
        }
        break;  // a range is the device's only answer
    }
    sizes.push_back(current);
    return SortedUnique(std::move(sizes));
}

FrameSize CameraSizeFor(const std::vector<FrameSize>& offered, FrameSize picture) {
    std::vector<FrameSize> sizes = SortedUnique(offered);
    if (sizes.empty()) return picture;
    for (const FrameSize& size : sizes) {
        if (size.width >= picture.width && size.height >= picture.height) return size;  // the picture's own first
    }
    return sizes.back();
}

std::vector<FrameSize> Offered(const std::vector<FrameSize>& cameraSizes) {
    std::vector<FrameSize> sizes = cameraSizes;
    sizes.insert(sizes.end(), std::begin(kPictureSizes), std::end(kPictureSizes));
    return SortedUnique(std::move(sizes));
}

}  // namespace v4l2sizes

#include "video/testpattern/TestPatternDriver.h"

#include <QtGlobal>
#include <algorithm>

#include "video/testpattern/TestPatternPicture.h"

namespace {
constexpr int kDefaultWidth = 176;
constexpr int kDefaultHeight = 144;
}  // namespace

TestPatternDriver::TestPatternDriver() {
    BitmapInfoHeader wanted{};
    wanted.biWidth = kDefaultWidth;
    wanted.biHeight = kDefaultHeight;
    SetFormat(wanted);
}

int TestPatternDriver::SetFormat(const BitmapInfoHeader& format) {
    // Any size within the limit; larger requests get the largest picture,
    // and every request gets 24-bit RGB.
    int width = std::clamp<int>(format.biWidth, 1, TestPatternPicture::kMaxWidth);
    int height =
        std::clamp<int>(format.biHeight < 0 ? -format.biHeight : format.biHeight, 1, TestPatternPicture::kMaxHeight);
    format_ = Bgr24Header(width, height);
    return 1;
}

std::vector<FrameSize> TestPatternDriver::FrameSizes() const {
    return {{128, 96}, {160, 120}, {176, 144}, {320, 240}, {352, 288}};
}

std::vector<DriverDetail> TestPatternDriver::Details() const {
    return {{QT_TRANSLATE_NOOP("kovany", "장치"), kDescription}, {QT_TRANSLATE_NOOP("kovany", "형식"), "RGB 24"}};
}

int TestPatternDriver::Capture(unsigned char* pixels) {
    if (!pixels) return 0;
    std::uint32_t number = nextFrame_.fetch_add(1);
    TestPatternPicture::Draw(number, format_.biWidth, format_.biHeight, pixels,
                             static_cast<int>(DibStride(format_.biWidth, 24)), TestPatternPicture::ClockNow());
    return 1;
}

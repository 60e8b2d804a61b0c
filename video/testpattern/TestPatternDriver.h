#pragma once
// The built-in camera "Test pattern": delivers TestPatternPicture frames,
// one new frame number per capture, at any size up to 352 x 288 in 24-bit
// RGB. It has only the format dialog. Capture does not wait: the picture
// is drawn on demand.

#include <atomic>
#include <cstdint>

#include "video/capture/CaptureDriver.h"

class TestPatternDriver : public CaptureDriver {
  public:
    static constexpr const char* kDescription = "Test pattern";

    TestPatternDriver();

    int SetFormat(const BitmapInfoHeader& format) override;
    BitmapInfoHeader Format() const override { return format_; }
    int CheckFormat() const override { return 1; }
    std::vector<FrameSize> FrameSizes() const override;
    int HasProperty(int kind) const override { return kind == 0; }
    std::vector<DriverDetail> Details() const override;
    int Capture(unsigned char* pixels) override;
    // 15 frames per second in the preview; the video channel asks for more.
    int OwnPreviewPeriodMs() const override { return kPreviewPeriodMs; }
    static constexpr int kPreviewPeriodMs = 1000 / 15;

    // The number the next captured frame carries.
    std::uint32_t NextFrameNumber() const { return nextFrame_; }

  private:
    BitmapInfoHeader format_{};  // UI thread, while no capture runs
    // Written by the capturing thread (serialised by the capture window's
    // frame lock), read by anyone for display.
    std::atomic<std::uint32_t> nextFrame_{0};
};

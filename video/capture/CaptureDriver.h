#pragma once
// One camera behind the capture window: a V4L2 device, the built-in test
// pattern, or a test's fake. The capture window calls everything on the UI
// thread except Capture, which the video channel's capture thread (and the
// preview timer on the UI thread) call, never two at once: the capture
// window serialises them under its frame lock. WaitForFrame runs only on a
// worker, outside that lock.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "video/BitmapInfo.h"

struct FrameSize {
    int width = 0;   // pixels
    int height = 0;  // pixels
    bool operator==(const FrameSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const FrameSize& o) const { return !(*this == o); }
};

// A line of the source dialog: what the driver says about its device. The
// label is an interface text, marked for translation (platform/InterfaceText.h)
// and shown translated; the value is shown as it is.
using DriverDetail = std::pair<std::string, std::string>;  // label, value (UTF-8)

class CaptureDriver {
  public:
    virtual ~CaptureDriver() = default;

    // Asks for a format; only biWidth, biHeight, biBitCount and biCompression
    // are looked at. The driver takes the nearest format it can deliver,
    // which Format reports. 1 when the device took a format, 0 on failure.
    virtual int SetFormat(const BitmapInfoHeader& format) = 0;
    // The format delivered now, as the header of a packed frame (biSizeImage
    // counts padded rows).
    virtual BitmapInfoHeader Format() const = 0;
    // 1 when frames can be captured in the current format.
    virtual int CheckFormat() const = 0;
    // Frame sizes the format dialog offers.
    virtual std::vector<FrameSize> FrameSizes() const = 0;
    // 1 when the driver has the source dialog (kind 1) or the display
    // dialog (kind 2); every driver has the format dialog (kind 0).
    virtual int HasProperty(int kind) const = 0;
    virtual std::vector<DriverDetail> Details() const = 0;
    // Waits at most timeoutMs until the device has a new frame for Capture;
    // 1 when it has. Drivers that make frames on demand have one at once.
    virtual int WaitForFrame(int timeoutMs) {
        (void)timeoutMs;
        return 1;
    }
    // The pace (ms per frame) of a driver that makes frames on demand when
    // only the preview asks; 0 for a camera, which keeps its own pace.
    virtual int OwnPreviewPeriodMs() const { return 0; }
    // lost runs once, on a thread of the driver's own, when the device has
    // gone (a camera unplugged); no frame comes after it. Set on the UI
    // thread; runs at once when the device has gone already.
    virtual void OnLost(std::function<void()> lost) { (void)lost; }
    // Writes the newest frame into pixels (Format().biSizeImage bytes, rows
    // bottom-up) without waiting for the device; 0, with pixels unchanged,
    // when no frame has come since the last capture.
    virtual int Capture(unsigned char* pixels) = 0;
};

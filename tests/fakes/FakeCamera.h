#pragma once
// A capture driver for tests: delivers the format and sizes a test sets
// up, records every format asked of it and counts its captures. The test
// keeps the shared state; every camera its provider opens uses it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "video/capture/CaptureDriver.h"
#include "video/capture/CaptureDriverProvider.h"

struct FakeCameraState {
    // What the device does.
    FrameSize size{176, 144};                  // delivered at opening
    std::vector<FrameSize> sizes{{176, 144}};  // sizes SetFormat and the dialogs can switch to
    std::uint16_t bitCount = 24;               // the only format it delivers
    std::uint32_t compression = kBiRgb;
    int sourceDialog = 0;   // HasProperty(1)
    int displayDialog = 0;  // HasProperty(2)
    int checkFormat = 1;
    int captureMs = 0;            // how long a capture takes
    int openFails = 0;            // the device cannot be opened
    std::atomic<int> stalled{0};  // no new frame comes: Capture answers 0

    // Runs inside every WaitForFrame, on the waiting thread.
    std::function<void()> onWait;
    // The open camera's handler for its loss (set through OnLost, UI
    // thread); a test runs it as the driver would when the camera is pulled out.
    std::function<void()> lost;

    // What happened to it.
    std::vector<BitmapInfoHeader> formatsAsked;  // UI thread
    std::atomic<int> captures{0};
    std::atomic<int> captureCalls{0};  // answered with a frame or not
    struct Wait {
        std::thread::id thread;
        int timeoutMs;
    };
    std::mutex waitsLock;
    std::vector<Wait> waits;  // guarded by waitsLock
};

class FakeCamera : public CaptureDriver {
  public:
    explicit FakeCamera(std::shared_ptr<FakeCameraState> state);

    int SetFormat(const BitmapInfoHeader& format) override;
    BitmapInfoHeader Format() const override;
    int CheckFormat() const override { return state_->checkFormat; }
    std::vector<FrameSize> FrameSizes() const override { return state_->sizes; }
    int HasProperty(int kind) const override;
    std::vector<DriverDetail> Details() const override { return {{"장치", "fake"}}; }
    // Notes the wait and has a frame at once.
    int WaitForFrame(int timeoutMs) override;
    // Fills the frame with the capture's number (low byte) in every byte.
    int Capture(unsigned char* pixels) override;
    void OnLost(std::function<void()> lost) override { state_->lost = std::move(lost); }

  private:
    std::shared_ptr<FakeCameraState> state_;
    FrameSize current_;
};

class FakeCameraProvider : public CaptureDriverProvider {
  public:
    FakeCameraProvider(std::vector<std::string> descriptions, std::shared_ptr<FakeCameraState> state);
    std::vector<std::string> Descriptions() const override { return descriptions_; }
    std::unique_ptr<CaptureDriver> Open(const std::string& description) const override;
    // The description the last Open was asked for.
    mutable std::string lastOpened;

  private:
    std::vector<std::string> descriptions_;
    std::shared_ptr<FakeCameraState> state_;
};

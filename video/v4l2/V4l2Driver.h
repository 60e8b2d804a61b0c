#pragma once
// One V4L2 camera through libv4l2, which converts whatever the camera
// delivers into 24-bit blue-green-red. Frames are streamed through four
// memory-mapped buffers; each capture waits at most one second for the
// next one and turns it into a bottom-up packed bitmap row by row.

#include <memory>
#include <string>
#include <vector>

#include "video/capture/CaptureDriver.h"

class V4l2Driver : public CaptureDriver {
  public:
    // The device at path, opened and streaming in its default size; null
    // when it cannot be opened or cannot deliver 24-bit frames.
    static std::unique_ptr<V4l2Driver> Open(const std::string& path, const std::string& description);
    ~V4l2Driver() override;

    int SetFormat(const BitmapInfoHeader& format) override;
    BitmapInfoHeader Format() const override;
    int CheckFormat() const override { return streaming_; }
    std::vector<FrameSize> FrameSizes() const override;
    int HasProperty(int kind) const override { return kind == 0 || kind == 1; }
    std::vector<DriverDetail> Details() const override;
    int Capture(unsigned char* pixels) override;

  private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };

    V4l2Driver(int fd, std::string path, std::string description);
    int Configure(int width, int height);
    int StartStreaming();
    void StopStreaming();

    // Set up on the UI thread while no capture runs; Capture only reads them.
    int fd_ = -1;
    std::string path_;
    std::string description_;
    std::string driverName_;
    std::string busInfo_;
    int width_ = 0;         // pixels
    int height_ = 0;        // pixels
    int bytesPerLine_ = 0;  // of the device's top-down rows
    int streaming_ = 0;
    std::vector<Buffer> buffers_;
};

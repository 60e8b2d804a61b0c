#pragma once
// One V4L2 camera, asked for 24-bit blue-green-red frames (libv4l2 converts
// whatever the camera delivers). Frames stream through four memory-mapped
// buffers. Capture never waits: it takes every buffer the camera has filled
// since the last grab, keeps the newest and hands the others straight back,
// so the frame sent is never older than one camera period. A worker that
// wants a fresh frame waits for one first with WaitForFrame, bounded by its
// caller.

#include <memory>
#include <string>
#include <vector>

#include "video/capture/CaptureDriver.h"
#include "video/v4l2/V4l2Device.h"
#include "video/v4l2/V4l2FrameLayout.h"

class V4l2Driver : public CaptureDriver {
  public:
    static constexpr int kBufferCount = 4;

    // The camera on device, streaming in its current size; null when it
    // cannot deliver 24-bit frames. path and description are shown in the
    // source dialog.
    static std::unique_ptr<V4l2Driver> Open(std::unique_ptr<V4l2Device> device, const std::string& path,
                                            const std::string& description);
    ~V4l2Driver() override;

    int SetFormat(const BitmapInfoHeader& format) override;
    BitmapInfoHeader Format() const override;
    int CheckFormat() const override { return streaming_; }
    std::vector<FrameSize> FrameSizes() const override;
    int HasProperty(int kind) const override { return kind == 0 || kind == 1; }
    std::vector<DriverDetail> Details() const override;
    int WaitForFrame(int timeoutMs) override;
    int Capture(unsigned char* pixels) override;

  private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };

    V4l2Driver(std::unique_ptr<V4l2Device> device, std::string path, std::string description);
    int Configure(int width, int height);
    int StartStreaming();
    void StopStreaming();
    // Hands a dequeued buffer back to the camera.
    void Requeue(v4l2_buffer& buffer);
    // Of a dequeued buffer with a valid index: the bytes the camera filled.
    std::size_t FilledBytes(const v4l2_buffer& buffer) const;
    bool IsWholeFrame(const v4l2_buffer& buffer) const;

    // Set up on the UI thread while no capture runs; Capture only reads them.
    std::unique_ptr<V4l2Device> device_;
    std::string path_;
    std::string description_;
    std::string driverName_;
    std::string busInfo_;
    V4l2FrameLayout layout_;
    int streaming_ = 0;
    std::vector<Buffer> buffers_;
};

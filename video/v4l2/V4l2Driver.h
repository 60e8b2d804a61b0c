#pragma once
// One V4L2 camera, asked for 24-bit blue-green-red frames (libv4l2 converts
// whatever the camera delivers). A picture size the camera does not offer
// is made from the smallest size it offers that covers it, cut around the
// centre to the picture's shape and scaled, so the phone gets the size it
// asked for from any camera. Frames stream through four memory-mapped
// buffers. While it streams, a reader thread takes every buffer the camera
// fills, keeps the newest whole frame (bottom-up) and hands the buffer
// straight back, so the camera never runs out of buffers and the newest
// frame is never older than one camera period, however seldom it is
// grabbed. Capture copies that frame and never waits; WaitForFrame lets a
// worker wait, bounded by its caller, for one it has not had yet.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"
#include "video/capture/CaptureDriver.h"
#include "video/v4l2/V4l2Device.h"
#include "video/v4l2/V4l2FrameLayout.h"
#include "video/v4l2/V4l2FrameScaler.h"

class V4l2Driver : public CaptureDriver {
  public:
    static constexpr int kBufferCount = 4;
    // The reader waits for the camera this long at a time.
    static constexpr int kReadWaitMs = 50;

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
    void OnLost(std::function<void()> lost) override;

  private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };

    V4l2Driver(std::unique_ptr<V4l2Device> device, std::string path, std::string description);
    // Films in the camera size that best makes a width x height picture.
    int Configure(int width, int height);
    std::vector<v4l2_frmsizeenum> SizeAnswers() const;
    int StartStreaming();
    void StopStreaming();
    static int ReadProcedure(WorkerThread* thread);
    // Reader thread: the camera has gone; the reader ends after it.
    void ReportLost();
    // Reader thread: dequeues what the camera filled, keeps the newest
    // whole frame, requeues every buffer.
    void TakeFilledBuffers();
    void Requeue(v4l2_buffer& buffer);
    // Of a dequeued buffer with a valid index: the bytes the camera filled.
    std::size_t FilledBytes(const v4l2_buffer& buffer) const;
    bool IsWholeFrame(const v4l2_buffer& buffer) const;

    // Set up on the UI thread while the reader is stopped and no capture
    // runs; the reader and Capture only read them.
    std::unique_ptr<V4l2Device> device_;
    std::string path_;
    std::string description_;
    std::string driverName_;
    std::string busInfo_;
    V4l2FrameLayout layout_;   // the camera's frames
    V4l2FrameScaler scaler_;   // from them to the picture handed out
    int streaming_ = 0;
    std::vector<Buffer> buffers_;

    WorkerThread reader_;                 // runs while streaming
    std::atomic<int> stopReading_{0};     // set by the UI thread to end the reader, read by it
    mutable std::mutex latestLock_;       // the newest frame and its counts
    std::condition_variable frameTaken_;  // with latestLock_: framesTaken_ moved on
    std::vector<unsigned char> latest_;   // bottom-up rows of the newest frame
    std::uint64_t framesTaken_ = 0;       // frames the reader kept since streaming began
    std::uint64_t framesHandedOut_ = 0;   // framesTaken_ at the last Capture
    std::mutex lostLock_;                 // the two below
    bool lost_ = false;                   // set by the reader when the device has gone
    std::function<void()> onLost_;        // set on the UI thread, run once by the reader
};

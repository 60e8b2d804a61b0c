#pragma once
// A V4L2 camera for tests, answering the driver's ioctls the way a kernel
// driver does: the sizes it offers, the format it takes, stream buffers in
// memory that the test "films" into, and the queue of filled buffers that
// VIDIOC_DQBUF takes from (EAGAIN when none). It records every wait asked
// of it. Thread-safe: the test films on its own thread while the driver
// grabs on others.

#include <linux/videodev2.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "video/capture/CaptureDriver.h"
#include "video/v4l2/V4l2Device.h"

class FakeV4l2Device : public V4l2Device {
  public:
    struct Wait {
        std::thread::id thread;
        int timeoutMs;
    };

    // What the camera does (set before the driver opens it).
    std::vector<FrameSize> sizes{{176, 144}, {352, 288}, {640, 480}};  // S_FMT takes the nearest
    FrameSize current{640, 480};
    std::uint32_t pixelFormat = V4L2_PIX_FMT_BGR24;  // what S_FMT answers
    std::uint32_t rowPadding = 0;                    // bytes after each row
    std::vector<v4l2_frmsizeenum> sizeAnswers;       // VIDIOC_ENUM_FRAMESIZES
    // Runs inside every WaitForFrame, on the waiting thread, before it waits.
    std::function<void()> onWait;

    int Ioctl(unsigned long request, void* argument) override;
    void* Map(std::size_t length, std::int64_t offset) override;
    void Unmap(void* start, std::size_t length) override;
    bool WaitForFrame(int timeoutMs) override;
    void Interrupt() override;
    bool Lost() const override;

    // The camera fills its oldest queued buffer with frame (cut or padded to
    // the buffer) and marks it bytesUsed long (0: the frame's length); false
    // when the driver holds every buffer, so the frame is lost.
    bool Film(const std::vector<unsigned char>& frame, std::uint32_t flags = 0, std::uint32_t bytesUsed = 0);

    // The camera is pulled out: as a kernel driver does then, every wait
    // ends at once with an error and every ioctl fails with ENODEV.
    void Unplug();

    // What the driver did.
    std::vector<Wait> Waits() const;
    int Interrupts() const;
    // The same count, readable after the driver has destroyed the device.
    std::shared_ptr<std::atomic<int>> InterruptCount() const { return interruptCount_; }
    std::vector<FrameSize> FormatsAsked() const;
    int BuffersHeldByDriver() const;  // dequeued and not handed back
    int FilledBuffers() const;        // waiting to be dequeued
    bool Streaming() const;

  private:
    enum class State { Driver, Queued, Filled };
    struct Buffer {
        std::vector<unsigned char> memory;
        State state = State::Driver;
        std::uint32_t bytesUsed = 0;
        std::uint32_t flags = 0;
        std::uint32_t sequence = 0;
    };
    int SetFormat(v4l2_format* format);
    v4l2_pix_format Current() const;

    mutable std::mutex lock_;
    std::condition_variable filled_;
    std::vector<Buffer> buffers_;  // all guarded by lock_
    std::deque<std::uint32_t> queued_, done_;
    std::uint32_t sequence_ = 0;
    bool streaming_ = false;
    bool interrupted_ = false;  // the next or running wait ends at once
    bool unplugged_ = false;
    std::shared_ptr<std::atomic<int>> interruptCount_ = std::make_shared<std::atomic<int>>(0);
    std::vector<Wait> waits_;
    std::vector<FrameSize> formatsAsked_;
};

// A frame as a BGR24 camera delivers it: rows top-down, each followed by
// padding bytes of 0xEE; the pixel (x, y) has the bytes
// (seed + x, seed + y, seed + x + y), modulo 256.
std::vector<unsigned char> RecordedBgrFrame(int width, int height, std::uint32_t padding, int seed);

#pragma once
// A V4L2 camera device through libv4l2, which converts whatever the camera
// delivers (YUYV, MJPEG, ...) into the format asked of it.

#include <atomic>
#include <memory>
#include <string>

#include "video/v4l2/V4l2Device.h"

class LibV4l2Device : public V4l2Device {
  public:
    // The device at path opened non-blocking; null when it cannot be.
    static std::unique_ptr<LibV4l2Device> Open(const std::string& path);
    ~LibV4l2Device() override;
    LibV4l2Device(const LibV4l2Device&) = delete;
    LibV4l2Device& operator=(const LibV4l2Device&) = delete;

    int Ioctl(unsigned long request, void* argument) override;
    void* Map(std::size_t length, std::int64_t offset) override;
    void Unmap(void* start, std::size_t length) override;
    bool WaitForFrame(int timeoutMs) override;
    void Interrupt() override;
    bool Lost() const override { return lost_; }

  private:
    LibV4l2Device(int fd, int wake) : fd_(fd), wake_(wake) {}
    const int fd_;
    const int wake_;  // an eventfd that Interrupt makes readable
    std::atomic<bool> lost_{false};  // set by whichever thread finds the device gone, read by the reader
};

#pragma once
// The calls the V4L2 driver makes on its device: the ioctls of
// <linux/videodev2.h>, mapping the stream buffers and waiting for a filled
// one. LibV4l2Device is the real camera; tests put a recorded one in its
// place. Ioctl and Map run on the UI thread, except VIDIOC_DQBUF and
// VIDIOC_QBUF, which the driver's reader thread makes; WaitForFrame runs
// only on the reader thread, Interrupt on the UI thread.

#include <cstddef>
#include <cstdint>

class V4l2Device {
  public:
    virtual ~V4l2Device() = default;

    // 0 on success, -1 with errno set on failure. The device is
    // non-blocking: VIDIOC_DQBUF fails with EAGAIN while no buffer is filled.
    virtual int Ioctl(unsigned long request, void* argument) = 0;
    // The stream buffer at offset (from VIDIOC_QUERYBUF); null on failure.
    virtual void* Map(std::size_t length, std::int64_t offset) = 0;
    virtual void Unmap(void* start, std::size_t length) = 0;
    // Waits at most timeoutMs until a filled buffer can be dequeued; true
    // when one can.
    virtual bool WaitForFrame(int timeoutMs) = 0;
    // Ends the WaitForFrame running now, or else the next one, at once (it
    // returns false).
    virtual void Interrupt() = 0;
    // True once the device has gone (a camera unplugged): a wait reported
    // an error or a hang-up, or an ioctl found no device. Reader thread.
    virtual bool Lost() const = 0;
};

#include "tests/fakes/FakeV4l2Device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::uint32_t kBufferOffsetStep = 1u << 24;  // offsets QUERYBUF hands out: index << 24
}

v4l2_pix_format FakeV4l2Device::Current() const {
    v4l2_pix_format pix{};
    pix.width = std::uint32_t(current.width);
    pix.height = std::uint32_t(current.height);
    pix.pixelformat = pixelFormat;
    pix.bytesperline = pix.width * 3 + rowPadding;
    pix.sizeimage = pix.bytesperline * pix.height;
    pix.field = V4L2_FIELD_NONE;
    return pix;
}

int FakeV4l2Device::SetFormat(v4l2_format* format) {
    if (streaming_ || !buffers_.empty()) {
        errno = EBUSY;
        return -1;
    }
    FrameSize asked{int(format->fmt.pix.width), int(format->fmt.pix.height)};
    formatsAsked_.push_back(asked);
    auto distance = [&](const FrameSize& s) {
        return std::abs(s.width - asked.width) + std::abs(s.height - asked.height);
    };
    current = *std::min_element(sizes.begin(), sizes.end(),
                                [&](const FrameSize& a, const FrameSize& b) { return distance(a) < distance(b); });
    format->fmt.pix = Current();
    return 0;
}

int FakeV4l2Device::Ioctl(unsigned long request, void* argument) {
    std::lock_guard<std::mutex> guard(lock_);
    if (unplugged_) {
        errno = ENODEV;
        return -1;
    }
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* caps = static_cast<v4l2_capability*>(argument);
            *caps = {};
            std::strcpy(reinterpret_cast<char*>(caps->driver), "fake");
            std::strcpy(reinterpret_cast<char*>(caps->card), "Recorded camera");
            std::strcpy(reinterpret_cast<char*>(caps->bus_info), "test:0");
            caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        }
        case VIDIOC_G_FMT:
            static_cast<v4l2_format*>(argument)->fmt.pix = Current();
            return 0;
        case VIDIOC_S_FMT:
            return SetFormat(static_cast<v4l2_format*>(argument));
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* size = static_cast<v4l2_frmsizeenum*>(argument);
            if (size->index >= sizeAnswers.size()) break;
            std::uint32_t index = size->index;
            *size = sizeAnswers[index];
            size->index = index;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* request = static_cast<v4l2_requestbuffers*>(argument);
            if (streaming_) {
                errno = EBUSY;
                return -1;
            }
            buffers_.assign(std::min<std::uint32_t>(request->count, 8), Buffer{});
            for (Buffer& b : buffers_) b.memory.assign(Current().sizeimage, 0);
            queued_.clear();
            done_.clear();
            request->count = std::uint32_t(buffers_.size());
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (buffer->index >= buffers_.size()) break;
            buffer->length = std::uint32_t(buffers_[buffer->index].memory.size());
            buffer->m.offset = buffer->index * kBufferOffsetStep;
            return 0;
        }
        case VIDIOC_QBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (buffer->index >= buffers_.size() || buffers_[buffer->index].state != State::Driver) break;
            buffers_[buffer->index].state = State::Queued;
            queued_.push_back(buffer->index);
            return 0;
        }
        case VIDIOC_DQBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (!streaming_ || done_.empty()) {
                errno = EAGAIN;
                return -1;
            }
            Buffer& b = buffers_[done_.front()];
            buffer->index = done_.front();
            buffer->bytesused = b.bytesUsed;
            buffer->flags = b.flags;
            buffer->sequence = b.sequence;
            done_.pop_front();
            b.state = State::Driver;
            return 0;
        }
        case VIDIOC_STREAMON:
            streaming_ = true;
            return 0;
        case VIDIOC_STREAMOFF:
            // Every buffer goes back to the driver, filled or not.
            streaming_ = false;
            for (Buffer& b : buffers_) b.state = State::Driver;
            queued_.clear();
            done_.clear();
            return 0;
        default:
            break;
    }
    errno = EINVAL;
    return -1;
}

void* FakeV4l2Device::Map(std::size_t length, std::int64_t offset) {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t index = std::size_t(offset / kBufferOffsetStep);
    if (offset % kBufferOffsetStep != 0 || index >= buffers_.size() || length != buffers_[index].memory.size()) {
        return nullptr;
    }
    return buffers_[index].memory.data();
}

void FakeV4l2Device::Unmap(void*, std::size_t) {}

bool FakeV4l2Device::WaitForFrame(int timeoutMs) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        waits_.push_back({std::this_thread::get_id(), timeoutMs});
    }
    if (onWait) onWait();
    std::unique_lock<std::mutex> guard(lock_);
    filled_.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                     [this] { return interrupted_ || unplugged_ || (streaming_ && !done_.empty()); });
    if (interrupted_) {
        interrupted_ = false;
        return false;
    }
    return streaming_ && !done_.empty() && !unplugged_;
}

void FakeV4l2Device::Unplug() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        unplugged_ = true;
    }
    filled_.notify_all();
}

bool FakeV4l2Device::Lost() const {
    std::lock_guard<std::mutex> guard(lock_);
    return unplugged_;
}

void FakeV4l2Device::Interrupt() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        interrupted_ = true;
        ++*interruptCount_;
    }
    filled_.notify_all();
}

int FakeV4l2Device::Interrupts() const { return interruptCount_->load(); }

bool FakeV4l2Device::Film(const std::vector<unsigned char>& frame, std::uint32_t flags, std::uint32_t bytesUsed) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!streaming_ || queued_.empty()) return false;
        Buffer& b = buffers_[queued_.front()];
        std::size_t n = std::min(frame.size(), b.memory.size());
        std::copy(frame.begin(), frame.begin() + long(n), b.memory.begin());
        b.bytesUsed = bytesUsed ? bytesUsed : std::uint32_t(n);
        b.flags = flags;
        b.sequence = sequence_++;
        b.state = State::Filled;
        done_.push_back(queued_.front());
        queued_.pop_front();
    }
    filled_.notify_all();
    return true;
}

std::vector<FakeV4l2Device::Wait> FakeV4l2Device::Waits() const {
    std::lock_guard<std::mutex> guard(lock_);
    return waits_;
}

std::vector<FrameSize> FakeV4l2Device::FormatsAsked() const {
    std::lock_guard<std::mutex> guard(lock_);
    return formatsAsked_;
}

int FakeV4l2Device::BuffersHeldByDriver() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!streaming_) return 0;
    return int(
        std::count_if(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return b.state == State::Driver; }));
}

int FakeV4l2Device::FilledBuffers() const {
    std::lock_guard<std::mutex> guard(lock_);
    return int(done_.size());
}

bool FakeV4l2Device::Streaming() const {
    std::lock_guard<std::mutex> guard(lock_);
    return streaming_;
}

std::vector<unsigned char> RecordedBgrFrame(int width, int height, std::uint32_t padding, int seed) {
    std::vector<unsigned char> frame;
    frame.reserve(std::size_t(width * 3 + int(padding)) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame.push_back(static_cast<unsigned char>(seed + x));
            frame.push_back(static_cast<unsigned char>(seed + y));
            frame.push_back(static_cast<unsigned char>(seed + x + y));
        }
        frame.insert(frame.end(), padding, 0xEE);
    }
    return frame;
}

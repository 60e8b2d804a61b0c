#include "video/v4l2/V4l2Driver.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kBufferCount = 4;
constexpr int kFrameWaitMs = 1000;
// Sizes tried when the device describes its sizes as a range.
constexpr FrameSize kCommonSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};

int Xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace

std::unique_ptr<V4l2Driver> V4l2Driver::Open(const std::string& path, const std::string& description) {
    int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<V4l2Driver> driver(new V4l2Driver(fd, path, description));
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd, VIDIOC_G_FMT, &current) != 0) return nullptr;
    if (!driver->Configure(static_cast<int>(current.fmt.pix.width), static_cast<int>(current.fmt.pix.height))) {
        return nullptr;
    }
    return driver;
}

V4l2Driver::V4l2Driver(int fd, std::string path, std::string description)
    : fd_(fd), path_(std::move(path)), description_(std::move(description)) {
    v4l2_capability caps{};
    if (Xioctl(fd_, VIDIOC_QUERYCAP, &caps) == 0) {
        driverName_ = reinterpret_cast<const char*>(caps.driver);
        busInfo_ = reinterpret_cast<const char*>(caps.bus_info);
    }
}

V4l2Driver::~V4l2Driver() {
    StopStreaming();
    if (fd_ >= 0) v4l2_close(fd_);
}

int V4l2Driver::SetFormat(const BitmapInfoHeader& format) {
    // libv4l2 delivers every camera as 24-bit RGB, so only the size of the
    // request matters; the format reported stays uncompressed RGB.
    int height = format.biHeight < 0 ? -format.biHeight : format.biHeight;
    return Configure(format.biWidth, height);
}

int V4l2Driver::Configure(int width, int height) {
    StopStreaming();
    v4l2_format wanted{};
    wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    wanted.fmt.pix.width = static_cast<std::uint32_t>(std::max(width, 1));
    wanted.fmt.pix.height = static_cast<std::uint32_t>(std::max(height, 1));
    wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    wanted.fmt.pix.field = V4L2_FIELD_ANY;
    if (Xioctl(fd_, VIDIOC_S_FMT, &wanted) != 0 || wanted.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) return 0;
    width_ = static_cast<int>(wanted.fmt.pix.width);
    height_ = static_cast<int>(wanted.fmt.pix.height);
    bytesPerLine_ = static_cast<int>(std::max<std::uint32_t>(wanted.fmt.pix.bytesperline, wanted.fmt.pix.width * 3));
    return StartStreaming();
}

int V4l2Driver::StartStreaming() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return 0;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) break;
        void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED) break;
        buffers_.push_back({start, buffer.length});
        if (Xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) break;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (buffers_.size() != request.count || Xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
        StopStreaming();
        return 0;
    }
    streaming_ = 1;
    return 1;
}

void V4l2Driver::StopStreaming() {
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Xioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = 0;
    }
    for (const Buffer& buffer : buffers_) v4l2_munmap(buffer.start, buffer.length);
    if (!buffers_.empty()) {
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Xioctl(fd_, VIDIOC_REQBUFS, &release);
    }
    buffers_.clear();
}

BitmapInfoHeader V4l2Driver::Format() const { return Bgr24Header(width_, height_); }

std::vector<FrameSize> V4l2Driver::FrameSizes() const {
    std::vector<FrameSize> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = V4L2_PIX_FMT_BGR24;
    for (size.index = 0; Xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
            continue;
        }
        for (FrameSize common : kCommonSizes) {
            if (common.width >= static_cast<int>(size.stepwise.min_width) &&
                common.width <= static_cast<int>(size.stepwise.max_width) &&
                common.height >= static_cast<int>(size.stepwise.min_height) &&
                common.height <= static_cast<int>(size.stepwise.max_height)) {
                sizes.push_back(common);
            }
        }
        break;
    }
    if (std::find(sizes.begin(), sizes.end(), FrameSize{width_, height_}) == sizes.end()) {
        sizes.push_back({width_, height_});
    }
    std::sort(sizes.begin(), sizes.end(),
              [](const FrameSize& a, const FrameSize& b) { return a.width * a.height < b.width * b.height; });
    return sizes;
}

std::vector<DriverDetail> V4l2Driver::Details() const {
    return {{"장치", description_}, {"경로", path_}, {"드라이버", driverName_}, {"버스", busInfo_}};
}

int V4l2Driver::Capture(unsigned char* pixels) {
    if (!streaming_ || !pixels) return 0;
    pollfd ready{fd_, POLLIN, 0};
    int polled;
    do {
        polled = poll(&ready, 1, kFrameWaitMs);
    } while (polled == -1 && errno == EINTR);
    if (polled <= 0) return 0;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) return 0;
    int result = 0;
    if (buffer.index < buffers_.size() &&
        buffer.bytesused >= static_cast<std::uint32_t>(bytesPerLine_) * static_cast<std::uint32_t>(height_ - 1) +
                                static_cast<std::uint32_t>(width_ * 3)) {
        const auto* source = static_cast<const unsigned char*>(buffers_[buffer.index].start);
        const std::int64_t stride = DibStride(width_, 24);
        for (int y = 0; y < height_; ++y) {
            std::memcpy(pixels + (height_ - 1 - y) * stride, source + std::int64_t(y) * bytesPerLine_,
                        static_cast<std::size_t>(width_) * 3);
        }
        result = 1;
    }
    Xioctl(fd_, VIDIOC_QBUF, &buffer);
    return result;
}

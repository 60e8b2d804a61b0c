// A USB camera in front of the real libv4l2, for tests and demonstrations
// on machines without one: preloaded (LD_PRELOAD), it answers the V4L2
// ioctls on /dev/video0 as the uvcvideo driver does for an ordinary webcam.
// It offers only 640 x 480, 1280 x 720 and 1920 x 1080, in YUYV only, films
// the camera test card at 30 frames a second into memory-mapped buffers and
// signals a filled buffer through the descriptor poll() waits on. libv4l2
// reaches the kernel through syscall(), the rest of the program through the
// C library, so both are answered.
//
// Environment:
//   KOVANY_USB_CAMERA_PATH  the device path (default /dev/video0)
//   KOVANY_USB_CAMERA_GONE  a file; while it exists the camera is unplugged:
//                           the device is not there, and an open one fails
//                           every ioctl with ENODEV and polls as hung up.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/CameraTestCard.h"

namespace {

struct Size {
    std::uint32_t width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
constexpr int kFrameMs = 33;
constexpr std::uint32_t kMaxBuffers = 8;
constexpr std::int64_t kOffsetStep = 1 << 20;  // QUERYBUF offsets: index << 20

using SyscallFunction = long (*)(long, ...);
using OpenFunction = int (*)(const char*, int, ...);
using CloseFunction = int (*)(int);
using AccessFunction = int (*)(const char*, int);
using IoctlFunction = int (*)(int, unsigned long, ...);

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string DevicePath() {
    const char* path = std::getenv("KOVANY_USB_CAMERA_PATH");
    return path && *path ? path : "/dev/video0";
}

bool Unplugged() {
    const char* gone = std::getenv("KOVANY_USB_CAMERA_GONE");
    return gone && *gone && Next<AccessFunction>("access")(gone, F_OK) == 0;
}

struct Buffer {
    int memory = -1;  // a memfd, mapped by the program through mmap
    unsigned char* ours = nullptr;
    std::uint32_t length = 0;
    enum { Program, Queued, Filled } state = Program;
    std::uint32_t sequence = 0;
    timeval stamp{};
};

class Camera {
  public:
    Camera(int readEnd, int writeEnd) : readEnd_(readEnd), writeEnd_(writeEnd) {}
    ~Camera() {
        StopFilming();
        FreeBuffers();
        Next<CloseFunction>("close")(readEnd_);
        if (writeEnd_ >= 0) Next<CloseFunction>("close")(writeEnd_);
    }
    int Ioctl(unsigned long request, void* argument);
    void* Map(void* address, std::size_t length, int protection, int flags, std::int64_t offset);

  private:
    v4l2_pix_format Current() const {
        v4l2_pix_format pix{};
        pix.width = size_.width;
        pix.height = size_.height;
        pix.pixelformat = V4L2_PIX_FMT_YUYV;
        pix.field = V4L2_FIELD_NONE;
        pix.bytesperline = size_.width * 2;
        pix.sizeimage = pix.bytesperline * size_.height;
        pix.colorspace = V4L2_COLORSPACE_SRGB;
        return pix;
    }
    static Size Nearest(std::uint32_t width, std::uint32_t height) {
        // uvcvideo takes the offered size closest in area.
        Size best = kSizes[0];
        std::int64_t bestDistance = -1;
        for (Size size : kSizes) {
            std::int64_t distance = std::llabs(std::int64_t(size.width) * size.height - std::int64_t(width) * height);
            if (bestDistance < 0 || distance < bestDistance) {
                best = size;
                bestDistance = distance;
            }
        }
        return best;
    }
    bool Offered(std::uint32_t width, std::uint32_t height) const {
        for (Size size : kSizes) {
            if (size.width == width && size.height == height) return true;
        }
        return false;
    }
    int Fail(int error) {
        errno = error;
        return -1;
    }
    void FreeBuffers();
    void StartFilming();
    void StopFilming();
    void Film();
    void CheckPlugged();

    std::mutex lock_;
    const int readEnd_;  // the program's descriptor: one byte waits per filled buffer
    int writeEnd_;       // closed when the camera is unplugged: the program's polls hang up
    Size size_ = kSizes[0];
    std::vector<Buffer> buffers_;
    std::deque<std::uint32_t> queued_, filled_;
    bool streaming_ = false;
    std::uint32_t sequence_ = 0;
    std::vector<unsigned char> card_;  // the test card at size_, in YUYV
    std::thread filmer_;
    std::atomic<bool> filming_{false};
};

std::mutex& CamerasLock() {
    static std::mutex lock;
    return lock;
}
std::map<int, Camera*>& Cameras() {
    static std::map<int, Camera*> cameras;
    return cameras;
}
Camera* Find(int fd) {
    std::lock_guard<std::mutex> guard(CamerasLock());
    auto found = Cameras().find(fd);
    return found == Cameras().end() ? nullptr : found->second;
}

void Camera::CheckPlugged() {
    if (writeEnd_ >= 0 && Unplugged()) {
        Next<CloseFunction>("close")(writeEnd_);
        writeEnd_ = -1;
    }
}

void Camera::FreeBuffers() {
    for (Buffer& buffer : buffers_) {
        if (buffer.ours) munmap(buffer.ours, buffer.length);
        if (buffer.memory >= 0) Next<CloseFunction>("close")(buffer.memory);
    }
    buffers_.clear();
    queued_.clear();
    filled_.clear();
}

void Camera::StartFilming() {
    filming_ = true;
    filmer_ = std::thread([this] {
        while (filming_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
            Film();
        }
    });
}

void Camera::StopFilming() {
    filming_ = false;
    if (filmer_.joinable()) filmer_.join();
}

void Camera::Film() {
    std::lock_guard<std::mutex> guard(lock_);
    CheckPlugged();
    if (!streaming_ || queued_.empty() || writeEnd_ < 0) return;
    Buffer& buffer = buffers_[queued_.front()];
    std::memcpy(buffer.ours, card_.data(), std::min<std::size_t>(card_.size(), buffer.length));
    buffer.state = Buffer::Filled;
    buffer.sequence = sequence_++;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    buffer.stamp = {now.tv_sec, now.tv_nsec / 1000};
    filled_.push_back(queued_.front());
    queued_.pop_front();
    const char one = 1;
    if (write(writeEnd_, &one, 1) != 1) return;
}

int Camera::Ioctl(unsigned long request, void* argument) {
    std::unique_lock<std::mutex> guard(lock_);
    CheckPlugged();
    if (writeEnd_ < 0) return Fail(ENODEV);
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* caps = static_cast<v4l2_capability*>(argument);
            *caps = {};
            std::strcpy(reinterpret_cast<char*>(caps->driver), "uvcvideo");
            std::strcpy(reinterpret_cast<char*>(caps->card), "USB Camera");
            std::strcpy(reinterpret_cast<char*>(caps->bus_info), "usb-0000:00:14.0-1");
            caps->version = 0x060100;
            caps->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
            caps->capabilities = caps->device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* format = static_cast<v4l2_fmtdesc*>(argument);
            if (format->index != 0 || format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
            format->flags = 0;
            std::strcpy(reinterpret_cast<char*>(format->description), "YUYV 4:2:2");
            format->pixelformat = V4L2_PIX_FMT_YUYV;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* size = static_cast<v4l2_frmsizeenum*>(argument);
            if (size->pixel_format != V4L2_PIX_FMT_YUYV || size->index >= std::size(kSizes)) return Fail(EINVAL);
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete = {kSizes[size->index].width, kSizes[size->index].height};
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* interval = static_cast<v4l2_frmivalenum*>(argument);
            if (interval->pixel_format != V4L2_PIX_FMT_YUYV || interval->index != 0 ||
                !Offered(interval->width, interval->height)) {
                return Fail(EINVAL);
            }
            interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            interval->discrete = {1, 30};
            return 0;
        }
        case VIDIOC_G_FMT: {
            auto* format = static_cast<v4l2_format*>(argument);
            if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
            format->fmt.pix = Current();
            return 0;
        }
        case VIDIOC_TRY_FMT:
        case VIDIOC_S_FMT: {
            auto* format = static_cast<v4l2_format*>(argument);
            if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
            Size size = Nearest(format->fmt.pix.width, format->fmt.pix.height);
            if (request == VIDIOC_S_FMT) {
                if (streaming_ || !buffers_.empty()) return Fail(EBUSY);
                size_ = size;
                format->fmt.pix = Current();
            } else {
                Size kept = size_;
                size_ = size;
                format->fmt.pix = Current();
                size_ = kept;
            }
            return 0;
        }
        case VIDIOC_G_PARM:
        case VIDIOC_S_PARM: {
            auto* parm = static_cast<v4l2_streamparm*>(argument);
            if (parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
            parm->parm.capture = {};
            parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
            parm->parm.capture.timeperframe = {1, 30};
            parm->parm.capture.readbuffers = 0;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* request = static_cast<v4l2_requestbuffers*>(argument);
            if (request->memory != V4L2_MEMORY_MMAP) return Fail(EINVAL);
            if (streaming_) return Fail(EBUSY);
            FreeBuffers();
            const std::uint32_t length = Current().sizeimage;
            for (std::uint32_t i = 0; i < std::min(request->count, kMaxBuffers); ++i) {
                Buffer buffer;
                buffer.memory = memfd_create("usb-camera", MFD_CLOEXEC);
                buffer.length = length;
                if (buffer.memory < 0 || ftruncate(buffer.memory, length) != 0) return Fail(ENOMEM);
                void* ours = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, buffer.memory, 0);
                if (ours == MAP_FAILED) return Fail(ENOMEM);
                buffer.ours = static_cast<unsigned char*>(ours);
                buffers_.push_back(buffer);
            }
            request->count = std::uint32_t(buffers_.size());
            if (!buffers_.empty()) card_ = cameracard::YuyvFrame(int(size_.width), int(size_.height));
            return 0;
        }
        case VIDIOC_QUERYBUF:
        case VIDIOC_QBUF:
        case VIDIOC_DQBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP) {
                return Fail(EINVAL);
            }
            if (request == VIDIOC_DQBUF) {
                if (!streaming_) return Fail(EINVAL);
                if (filled_.empty()) return Fail(EAGAIN);
                buffer->index = filled_.front();
                filled_.pop_front();
                char byte = 0;
                if (read(readEnd_, &byte, 1) != 1) return Fail(EIO);
            }
            if (buffer->index >= buffers_.size()) return Fail(EINVAL);
            Buffer& b = buffers_[buffer->index];
            if (request == VIDIOC_QBUF) {
                if (b.state != Buffer::Program) return Fail(EINVAL);
                b.state = Buffer::Queued;
                queued_.push_back(buffer->index);
            } else if (request == VIDIOC_DQBUF) {
                b.state = Buffer::Program;
            }
            buffer->length = b.length;
            buffer->m.offset = std::uint32_t(buffer->index * kOffsetStep);
            buffer->bytesused = request == VIDIOC_DQBUF ? b.length : 0;
            buffer->field = V4L2_FIELD_NONE;
            buffer->sequence = b.sequence;
            buffer->timestamp = b.stamp;
            buffer->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC |
                            (b.state == Buffer::Queued ? V4L2_BUF_FLAG_QUEUED : 0) |
                            (request == VIDIOC_DQBUF ? V4L2_BUF_FLAG_DONE : 0);
            return 0;
        }
        case VIDIOC_STREAMON:
            if (buffers_.empty()) return Fail(EINVAL);
            if (!streaming_) {
                streaming_ = true;
                guard.unlock();
                StartFilming();
            }
            return 0;
        case VIDIOC_STREAMOFF: {
            streaming_ = false;
            guard.unlock();
            StopFilming();
            guard.lock();
            for (Buffer& b : buffers_) b.state = Buffer::Program;
            queued_.clear();
            filled_.clear();
            char drain[16];
            while (read(readEnd_, drain, sizeof drain) > 0) {
            }
            return 0;
        }
        default:
            return Fail(request == VIDIOC_QUERYCTRL || request == VIDIOC_ENUMINPUT ? EINVAL : ENOTTY);
    }
}

void* Camera::Map(void* address, std::size_t length, int protection, int flags, std::int64_t offset) {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t index = std::size_t(offset / kOffsetStep);
    if (offset % kOffsetStep != 0 || index >= buffers_.size() || length > buffers_[index].length) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return mmap(address, length, protection, flags, buffers_[index].memory, 0);
}

int OpenCamera(const char* path) {
    if (!path || DevicePath() != path) return -2;
    if (Unplugged()) {
        errno = ENOENT;
        return -1;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::lock_guard<std::mutex> guard(CamerasLock());
    Cameras()[ends[0]] = new Camera(ends[0], ends[1]);
    return ends[0];
}

bool CloseCamera(int fd) {
    Camera* camera = nullptr;
    {
        std::lock_guard<std::mutex> guard(CamerasLock());
        auto found = Cameras().find(fd);
        if (found == Cameras().end()) return false;
        camera = found->second;
        Cameras().erase(found);
    }
    delete camera;  // closes fd
    return true;
}

// The camera at its path, anything else through the C library's own next.
int OpenOrPass(const char* next, const char* path, int flags, mode_t mode) {
    int fd = OpenCamera(path);
    if (fd != -2) return fd;
    return Next<OpenFunction>(next)(path, flags, mode);
}

// The camera belongs to this process only: the programs it starts (a
// sanitizer's symbolizer among them) run without it.
__attribute__((constructor)) void KeepTheCameraToThisProcess() { unsetenv("LD_PRELOAD"); }

}  // namespace

extern "C" {

// It reads six arguments whatever the call passed, as the C library's own
// syscall does: past the ones passed that is the caller's stack, which the
// address checker must not mistake for a fault.
__attribute__((visibility("default"), no_sanitize("address"))) long syscall(long number, ...) {
    va_list list;
    va_start(list, number);
    long a[6];
    for (long& value : a) value = va_arg(list, long);
    va_end(list);
    if (number == SYS_openat) {
        int fd = OpenCamera(reinterpret_cast<const char*>(a[1]));
        if (fd != -2) return fd;
    } else if (number == SYS_ioctl) {
        if (Camera* camera = Find(int(a[0]))) return camera->Ioctl(static_cast<unsigned long>(a[1]), reinterpret_cast<void*>(a[2]));
    } else if (number == SYS_mmap) {
        if (Camera* camera = Find(int(a[4]))) {
            return reinterpret_cast<long>(camera->Map(reinterpret_cast<void*>(a[0]), std::size_t(a[1]), int(a[2]), int(a[3]), a[5]));
        }
    } else if (number == SYS_close) {
        if (CloseCamera(int(a[0]))) return 0;
    }
    static SyscallFunction next = Next<SyscallFunction>("syscall");
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return OpenOrPass("open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return OpenOrPass("open64", path, flags, mode);
}

__attribute__((visibility("default"))) int close(int fd) {
    if (CloseCamera(fd)) return 0;
    static CloseFunction next = Next<CloseFunction>("close");
    return next(fd);
}

__attribute__((visibility("default"))) int access(const char* path, int mode) {
    if (DevicePath() == path) {
        if (!Unplugged()) return 0;
        errno = ENOENT;
        return -1;
    }
    static AccessFunction next = Next<AccessFunction>("access");
    return next(path, mode);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    va_list list;
    va_start(list, request);
    void* argument = va_arg(list, void*);
    va_end(list);
    if (Camera* camera = Find(fd)) return camera->Ioctl(request, argument);
    static IoctlFunction next = Next<IoctlFunction>("ioctl");
    return next(fd, request, argument);
}

}  // extern "C"

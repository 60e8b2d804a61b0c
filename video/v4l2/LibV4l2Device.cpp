#include "video/v4l2/LibV4l2Device.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

std::unique_ptr<LibV4l2Device> LibV4l2Device::Open(const std::string& path) {
    int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        v4l2_close(fd);
        return nullptr;
    }
    return std::unique_ptr<LibV4l2Device>(new LibV4l2Device(fd, wake));
}

LibV4l2Device::~LibV4l2Device() {
    close(wake_);
    v4l2_close(fd_);
}

int LibV4l2Device::Ioctl(unsigned long request, void* argument) {
    int result;
    do {
        result = v4l2_ioctl(fd_, request, argument);
    } while (result == -1 && errno == EINTR);
    if (result == -1 && errno == ENODEV) lost_ = true;
    return result;
}

void* LibV4l2Device::Map(std::size_t length, std::int64_t offset) {
    void* start = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, offset);
    return start == MAP_FAILED ? nullptr : start;
}

void LibV4l2Device::Unmap(void* start, std::size_t length) { v4l2_munmap(start, length); }

bool LibV4l2Device::WaitForFrame(int timeoutMs) {
    pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int polled;
    do {
        polled = poll(ready, 2, timeoutMs);
    } while (polled == -1 && errno == EINTR);
    if (polled > 0 && (ready[1].revents & POLLIN)) {
        eventfd_t count = 0;
        eventfd_read(wake_, &count);
        return false;
    }
    // An unplugged camera reports an error or a hang-up at once, for ever.
    if (polled > 0 && (ready[0].revents & (POLLERR | POLLHUP | POLLNVAL))) lost_ = true;
    return polled > 0 && (ready[0].revents & POLLIN) && !lost_;
}

void LibV4l2Device::Interrupt() { eventfd_write(wake_, 1); }

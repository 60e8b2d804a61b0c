#include "video/v4l2/V4l2Provider.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "video/v4l2/LibV4l2Device.h"
#include "video/v4l2/V4l2Driver.h"

namespace {

constexpr int kMaxDeviceNumber = 64;

int Ioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// The card name of a device that captures video, or empty.
std::string CaptureCardName(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    v4l2_capability caps{};
    std::string name;
    if (Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
        std::uint32_t device = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if ((device & V4L2_CAP_VIDEO_CAPTURE) && (device & V4L2_CAP_STREAMING)) {
            name = reinterpret_cast<const char*>(caps.card);
            if (name.empty()) name = path;
        }
    }
    close(fd);
    return name;
}

}  // namespace

std::vector<V4l2Provider::Device> V4l2Provider::Devices() {
    std::vector<Device> devices;
    std::map<std::string, int> seen;
    for (int n = 0; n < kMaxDeviceNumber; ++n) {
        std::string path = "/dev/video" + std::to_string(n);
        if (access(path.c_str(), F_OK) != 0) continue;
        std::string card = CaptureCardName(path);
        if (card.empty()) continue;
        devices.push_back({path, card});
        ++seen[card];
    }
    for (auto& device : devices) {
        if (seen[device.description] > 1) device.description += " (" + device.path + ")";
    }
    return devices;
}

std::vector<std::string> V4l2Provider::Descriptions() const {
    std::vector<std::string> names;
    for (const auto& device : Devices()) names.push_back(device.description);
    return names;
}

std::unique_ptr<CaptureDriver> V4l2Provider::Open(const std::string& description) const {
    for (const auto& device : Devices()) {
        if (device.description == description)
            return V4l2Driver::Open(LibV4l2Device::Open(device.path), device.path, description);
    }
    return nullptr;
}

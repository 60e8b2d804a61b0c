#pragma once
// Lists the V4L2 video capture devices (/dev/video0 to /dev/video63) by
// their card names and opens them through libv4l2. A card name that two
// devices share gets the device path appended, so every description names
// one device.

#include "video/capture/CaptureDriverProvider.h"

class V4l2Provider : public CaptureDriverProvider {
  public:
    std::vector<std::string> Descriptions() const override;
    std::unique_ptr<CaptureDriver> Open(const std::string& description) const override;

    struct Device {
        std::string path;         // /dev/videoN
        std::string description;  // card name, unique in the list
    };
    static std::vector<Device> Devices();
};

#pragma once
// A kind of capture driver: lists the devices it can open by their
// descriptions and opens one of them. The catalog asks every provider in
// turn (V4L2 cameras, then the test pattern).

#include <memory>
#include <string>
#include <vector>

#include "video/capture/CaptureDriver.h"

class CaptureDriverProvider {
  public:
    virtual ~CaptureDriverProvider() = default;
    virtual std::vector<std::string> Descriptions() const = 0;
    // The device listed under description, opened; null when it cannot be.
    virtual std::unique_ptr<CaptureDriver> Open(const std::string& description) const = 0;
};

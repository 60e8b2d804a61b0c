#pragma once
// The capture drivers the program can use, in the order the settings
// dialog lists them: the V4L2 cameras by their card names, then
// "Test pattern". UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "video/capture/CaptureDriverProvider.h"

class CaptureDriverCatalog {
  public:
    // Only the first ten descriptions are listed, as the driver indexes 0 to 9.
    static constexpr int kMaxDrivers = 10;

    // V4L2 cameras, then the test pattern.
    static const CaptureDriverCatalog& System();

    void Add(std::shared_ptr<const CaptureDriverProvider> provider);

    std::vector<std::string> Descriptions() const;
    // 1 and the description of driver index (0 to 9), or 0 past the end.
    int GetDriverDescription(int index, std::string& description) const;
    // Opens the driver listed under name; an empty name (no driver chosen
    // yet) opens the first listed one, a real camera before the test
    // pattern. Null when the name is not listed or the driver cannot be
    // opened.
    std::unique_ptr<CaptureDriver> Open(const std::string& name) const;

  private:
    std::vector<std::shared_ptr<const CaptureDriverProvider>> providers_;
};

#pragma once
// Lists and opens the built-in "Test pattern" camera, present on every machine.

#include "video/capture/CaptureDriverProvider.h"

class TestPatternProvider : public CaptureDriverProvider {
  public:
    std::vector<std::string> Descriptions() const override;
    std::unique_ptr<CaptureDriver> Open(const std::string& description) const override;
};

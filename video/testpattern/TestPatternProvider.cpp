#include "video/testpattern/TestPatternProvider.h"

#include "video/testpattern/TestPatternDriver.h"

std::vector<std::string> TestPatternProvider::Descriptions() const { return {TestPatternDriver::kDescription}; }

std::unique_ptr<CaptureDriver> TestPatternProvider::Open(const std::string& description) const {
    if (description != TestPatternDriver::kDescription) return nullptr;
    return std::make_unique<TestPatternDriver>();
}

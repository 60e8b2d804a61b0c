#include "video/capture/CaptureDriverCatalog.h"

#include "video/testpattern/TestPatternProvider.h"
#include "video/v4l2/V4l2Provider.h"

const CaptureDriverCatalog& CaptureDriverCatalog::System() {
    static const CaptureDriverCatalog catalog = [] {
        CaptureDriverCatalog c;
        c.Add(std::make_shared<V4l2Provider>());
        c.Add(std::make_shared<TestPatternProvider>());
        return c;
    }();
    return catalog;
}

void CaptureDriverCatalog::Add(std::shared_ptr<const CaptureDriverProvider> provider) {
    providers_.push_back(std::move(provider));
}

std::vector<std::string> CaptureDriverCatalog::Descriptions() const {
    std::vector<std::string> all;
    for (const auto& provider : providers_) {
        for (auto& description : provider->Descriptions()) {
            if (static_cast<int>(all.size()) == kMaxDrivers) return all;
            all.push_back(std::move(description));
        }
    }
    return all;
}

int CaptureDriverCatalog::GetDriverDescription(int index, std::string& description) const {
    std::vector<std::string> all = Descriptions();
    if (index < 0 || index >= static_cast<int>(all.size())) return 0;
    description = all[index];
    return 1;
}

std::unique_ptr<CaptureDriver> CaptureDriverCatalog::Open(const std::string& name) const {
    for (const auto& provider : providers_) {
        for (const auto& description : provider->Descriptions()) {
            // A camera the user chose and that is gone is not replaced by
            // another one: the peer would be sent a picture the user never
            // picked. Only a never-chosen (empty) name takes the first listed.
            if (name.empty() || description == name) return provider->Open(description);
        }
    }
    return nullptr;
}

#include "video/QualityCeiling.h"

#include <algorithm>

void QualityCeiling::Restart(std::int32_t ceiling) {
    ceiling_ = std::max(ceiling, 0);
    current_ = ceiling_;
    roomyRun_ = 0;
    keyFrameLength_ = 0;
}

void QualityCeiling::SetCeiling(std::int32_t ceiling) {
    ceiling = std::max(ceiling, 0);
    if (ceiling == ceiling_) return;
    ceiling_ = ceiling;
    current_ = std::min(current_, ceiling_);
    roomyRun_ = 0;
}

bool QualityCeiling::Coarser() {
    roomyRun_ = 0;
    if (current_ <= 0) return false;
    current_ = std::max(current_ - kStep, 0);
    return true;
}

bool QualityCeiling::CodeAgain(bool fits, bool keyFrame, std::int32_t length) {
    if (!Coarser()) return false;
    const bool keyFrameNoShorter = length < keyFrameLength_ && keyFrameQuality_ <= current_;
    return !(fits && !keyFrame && keyFrameNoShorter);
}

void QualityCeiling::Fitted(bool roomy, bool keyFrame, std::int32_t length) {
    if (keyFrame) {
        keyFrameLength_ = length;
        keyFrameQuality_ = current_;
    }
    if (!roomy) {
        roomyRun_ = 0;
        return;
    }
    if (current_ >= ceiling_ || ++roomyRun_ < kRecoverAfter) return;
    current_ = std::min(current_ + kRecoverStep, ceiling_);
    roomyRun_ = 0;
}

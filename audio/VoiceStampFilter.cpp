#include "audio/VoiceStampFilter.h"

bool VoiceStampFilter::Accept(std::uint32_t stamp) {
    if (lastStamp_ == 0) lastStamp_ = stamp;
    std::uint32_t gap = stamp - lastStamp_;
    lastStamp_ = stamp;
    return gap < kLateMs;
}

#include "video/FrameSchedule.h"

#include "video/VideoPacing.h"

void FrameSchedule::Restart() {
    stamp_ = 0;
    previousLost_ = 0;
    keyFrameLength_ = 0;
}

int FrameSchedule::KeyFrameRequest(std::int32_t chunkSize) const {
    const bool keyFrameInTime = keyFrameLength_ == 0 || pacing::SendsInTime(keyFrameLength_, chunkSize);
    return pacing::KeyFrameRequest(stamp_, previousLost_, keyFrameInTime);
}

FrameSchedule::Placement FrameSchedule::Place(std::int32_t queued, std::int32_t length, std::int32_t budget,
                                              bool keyFrame) {
    if (keyFrame) keyFrameLength_ = length;
    std::int32_t chunkSize = pacing::ChunkSize(budget);
    Outcome outcome = pacing::FrameFits(queued, length, chunkSize) ? Outcome::Queue : Outcome::Drop;
    Placement placement{outcome, chunkSize, std::uint32_t(stamp_)};
    previousLost_ = outcome == Outcome::Drop ? 1 : 0;
    stamp_ = pacing::NextStamp(stamp_);
    return placement;
}

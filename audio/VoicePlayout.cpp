#include "audio/VoicePlayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr std::int64_t kFirstIndex = 1 << 20;  // frame numbers stay positive whatever arrives before the first
constexpr int kFrameMs = GsmFrame::kMs;
constexpr int kFramesPerBlock = 2;
constexpr int kFlushMs = 200;
// The band the buffer settles in: a frame is skipped above it, added below.
constexpr int kShrinkFromMs = 10;
constexpr int kGrowBelowMs = -10;
constexpr std::int64_t kExcessWindowMs = 1000;
constexpr std::size_t kMostExcess = 64;  // 8 arrivals a second; more only from a peer that floods
constexpr std::int64_t kQuietWaitMs = 250;
constexpr int kQuietLoudness = 20;              // xmaxc: a pause between words, not speech
constexpr std::int32_t kNewTimelineMs = 10000;  // a stamp this far off starts the numbering again
constexpr int kEndedAfterFrames = 150;          // 3 s with nothing: the stream has ended
}  // namespace

VoicePlayout::VoicePlayout(int aheadBlocks) : aheadBlocks_(aheadBlocks) { Reset(); }

void VoicePlayout::Reset() {
    state_ = State::Idle;
    ring_.fill(Slot{});
    next_ = kFirstIndex;
    highest_ = next_ - 1;
    underrun_ = 0;
    concealer_ = LossConcealer{};
    jitter_.Reset();
    anchored_ = false;
    excess_.clear();
    adjust_ = 0;
}

int VoicePlayout::TargetMs(std::int64_t nowMs) const {
    return std::min(kMaxTargetMs, jitter_.JitterMs(nowMs) + kMarginMs);
}

std::int64_t VoicePlayout::IndexOf(std::uint32_t stamp, int frames) {
    std::int32_t d = static_cast<std::int32_t>(stamp - refStamp_);
    if (!anchored_ || std::abs(d) > kNewTimelineMs) {
        // The first datagram, or a sender whose clock jumped: numbered on
        // from what is already here.
        if (anchored_) jitter_.Reset();
        anchored_ = true;
        refStamp_ = stamp;
        refIndex_ = std::max(next_, highest_ + 1);
        refFrames_ = frames;
        return refIndex_;
    }
    // Datagrams are as long as the latest one; its length is the step.
    const double step = double(refFrames_) * kFrameMs;
    std::int64_t index = refIndex_ + std::llround(d / step) * refFrames_;
    if (index >= refIndex_) {
        refStamp_ = stamp;
        refIndex_ = index;
        refFrames_ = frames;
    }
    return index;
}

void VoicePlayout::Store(std::int64_t index, const unsigned char* block, int frames) {
    for (int f = 0; f < frames; ++f, ++index) {
        if (index < next_) continue;  // its turn has passed
        Slot& slot = At(index);
        if (slot.present) continue;  // a copy
        slot.frame = GsmFrame::FromBlock(block + (f / kFramesPerBlock) * kBlockBytes, f % kFramesPerBlock);
        slot.present = true;
        highest_ = std::max(highest_, index);
    }
}

void VoicePlayout::Discard(std::int64_t frames) {
    for (std::int64_t i = 0; i < std::min<std::int64_t>(frames, kCapacityFrames); ++i) At(next_ + i).present = false;
    next_ += std::max<std::int64_t>(0, frames);
    highest_ = std::max(highest_, next_ - 1);
}

void VoicePlayout::Arrive(std::uint32_t stamp, const unsigned char* data, std::uint32_t length, std::int64_t nowMs) {
    const int frames = static_cast<int>(length / kBlockBytes) * kFramesPerBlock;
    if (frames == 0) return;
    std::int64_t first = IndexOf(stamp, frames);
    int lateness = jitter_.Add(nowMs, stamp);
    if (state_ == State::Idle) {
        if (first < next_) return;  // the end of a stream that has been let go
        Discard(first - next_);
        state_ = State::Filling;
        // The first blocks are taken at once, to fill the player and its driver.
        startAtMs_ = nowMs + std::max(0, TargetMs(nowMs) - lateness) + (aheadBlocks_ - 1) * kBlockMs;
        excess_.clear();
    } else if (state_ == State::Filling && first < next_ && first + kCapacityFrames > highest_) {
        next_ = first;  // the stream's start came behind its continuation
    }
    // Room for the newest: whatever is older than the ring goes unplayed.
    if (first + frames > next_ + kCapacityFrames) Discard(first + frames - kCapacityFrames - next_);
    if (state_ == State::Playing && underrun_ > 0 && first > next_) {
        // Something later came: the frames the repeats stood in front of
        // were lost, and the repeats were their concealment.
        Discard(std::min<std::int64_t>(underrun_, first - next_));
        underrun_ = 0;
    }
    Store(first, data, frames);
    if (state_ == State::Playing) Steer(nowMs, first, lateness);
}

void VoicePlayout::Steer(std::int64_t nowMs, std::int64_t firstIndex, int latenessMs) {
    // How long this datagram's first frame waits for its turn, as if it had come on time.
    std::int64_t wait = std::max(nextTakeMs_, nowMs) + (firstIndex - next_) * kFrameMs - nowMs;
    excess_.push_back({nowMs, static_cast<int>(wait + latenessMs - TargetMs(nowMs))});
    while (excess_.front().atMs < nowMs - kExcessWindowMs || excess_.size() > kMostExcess) excess_.pop_front();
    int least = excess_.front().ms;
    for (const Excess& e : excess_) least = std::min(least, e.ms);

    if (least >= kFlushMs) {
        std::int64_t frames = std::min<std::int64_t>(least / kFrameMs, highest_ - next_);
        Discard(std::max<std::int64_t>(0, frames));
        ShiftExcess(-static_cast<int>(frames) * kFrameMs);
    } else if (least >= kShrinkFromMs) {
        Adjust(-1, nowMs);
    } else if (least < kGrowBelowMs) {
        Adjust(+1, nowMs);
    } else {
        Adjust(0, nowMs);
    }
}

void VoicePlayout::Adjust(int frames, std::int64_t nowMs) {
    if (frames != adjust_) adjustSinceMs_ = nowMs;
    adjust_ = frames;
}

void VoicePlayout::ShiftExcess(int ms) {
    for (Excess& e : excess_) e.ms += ms;
}

GsmFrame VoicePlayout::NextFrame(std::int64_t nowMs) {
    // A frame is skipped or played twice where the speech is quiet, or
    // anywhere once none has been for a while.
    auto quietOrOverdue = [&] {
        return At(next_).frame.Loudness() <= kQuietLoudness || nowMs - adjustSinceMs_ >= kQuietWaitMs;
    };
    if (adjust_ < 0 && At(next_).present && highest_ > next_ && quietOrOverdue()) {
        Discard(1);
        ShiftExcess(-kFrameMs);
        adjust_ = 0;
    }
    Slot& slot = At(next_);
    if (slot.present) {
        underrun_ = 0;
        if (adjust_ > 0 && quietOrOverdue()) {
            // Played now and again on its own turn.
            ShiftExcess(kFrameMs);
            adjust_ = 0;
            return concealer_.Good(slot.frame);
        }
        slot.present = false;
        ++next_;
        return concealer_.Good(slot.frame);
    }
    if (highest_ > next_) {
        ++next_;  // lost: concealed in its place
        return concealer_.Lost();
    }
    ++underrun_;
    return concealer_.Lost();
}

int VoicePlayout::StartsInMs(std::int64_t nowMs) const {
    if (state_ != State::Filling) return -1;
    return static_cast<int>(std::max<std::int64_t>(0, startAtMs_ - nowMs));
}

bool VoicePlayout::NextBlock(std::int64_t nowMs, unsigned char* block) {
    if (state_ == State::Idle) return false;
    if (state_ == State::Filling) {
        if (nowMs < startAtMs_) return false;
        state_ = State::Playing;
    }
    GsmFrame first = NextFrame(nowMs);
    GsmFrame second = NextFrame(nowMs);
    GsmFrame::ToBlock(first, second, block);
    nextTakeMs_ = nowMs + kBlockMs;
    if (underrun_ >= kEndedAfterFrames) {
        state_ = State::Idle;
        underrun_ = 0;
    }
    return true;
}

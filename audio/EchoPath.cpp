#include "audio/EchoPath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "audio/PcmFormat.h"

namespace {
// The reference leads the captured frame, so that an echo that comes back
// a little earlier than the estimate (which is good to a frame or so, and
// which the clocks' drift moves) is still ahead of it.
constexpr int kLeadSamples = 5 * pcm::kSamplesPerMs;
// Where the echo is looked for, around where the reports place it: a
// driver over-reports at most by what it holds, under-reports by the rest
// of a sound server's queue.
constexpr int kEarliestLagMs = -250;
constexpr int kLatestLagMs = 500;
// A move of the echo's lag by more than this makes what the canceller has
// learned useless (the echo moved out of its window): it starts afresh.
constexpr int kRelearnSamples = 5 * pcm::kSamplesPerMs;
constexpr int kFrame = EchoDelayEstimator::kFrameSamples;
static_assert(kFrame == VoiceProcessor::kFrameSamples);
}  // namespace

std::int64_t EchoPath::SteadyClock() {
    auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return us.count() * pcm::kSampleRate / 1000000;
}

EchoPath::EchoPath(Clock clock) : clock_(std::move(clock)), estimator_(kEarliestLagMs, kLatestLagMs) {}

void EchoPath::Configure(const VoiceProcessor::Options& options, VoiceProcessor::Engine engine) {
    std::unique_ptr<VoiceProcessor> processor = VoiceProcessor::Create(options, engine);
    std::lock_guard<std::mutex> guard(lock_);
    processor_ = std::move(processor);
    options_ = options;
    engine_ = engine;
    far_.Clear();
    estimator_ = EchoDelayEstimator(kEarliestLagMs, kLatestLagMs);
    drift_.Clear();
    playbackDelaySamples_ = 0;
    nextCapture_ = -1;
}

void EchoPath::Played(const std::int16_t* samples, int count, int delaySamples) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!processor_) return;
    playbackDelaySamples_ = delaySamples;
    far_.Place(clock_() + delaySamples, samples, count);
    for (int i = 0; i + VoiceProcessor::kFrameSamples <= count; i += VoiceProcessor::kFrameSamples) {
        processor_->AnalyzeFar(samples + i);
    }
}

double EchoPath::LagAt(std::int64_t position) const {
    return drift_.Tracking() ? drift_.LagAt(position) : estimator_.LagSamples();
}

void EchoPath::Estimate(std::int64_t position, const std::int16_t* frame) {
    const std::int64_t known = std::max(far_.End(), position + kFrame);
    std::int16_t farFrame[kFrame];
    for (; estimatedFar_ + kFrame <= known; estimatedFar_ += kFrame) {
        far_.Read(estimatedFar_, farFrame, kFrame);
        estimator_.AddFar(farFrame);
    }
    const double followed = LagAt(position);
    const int before = estimator_.LagSamples();
    estimator_.AddNear(frame);
    const int lag = estimator_.LagSamples();
    if (lag != before && std::abs(lag - followed) > kRelearnSamples) {
        // The echo was found elsewhere, or jumped: what the canceller and the
        // drift's line learned belongs to the old lag.
        drift_.Clear();
        if (auto fresh = VoiceProcessor::Create(options_, engine_)) processor_ = std::move(fresh);
    }
    const int around = drift_.Around(position, lag);
    std::int16_t far[kFrame + 2 * EchoDriftTracker::kReach];
    far_.Read(position - around - EchoDriftTracker::kReach, far, kFrame + 2 * EchoDriftTracker::kReach);
    drift_.Add(position, around, frame, far);
}

void EchoPath::Captured(std::int16_t* samples, int count, int delaySamples) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!processor_) return;
    std::int64_t recordedAt = clock_() - delaySamples - count;
    if (nextCapture_ >= 0 && std::llabs(recordedAt - nextCapture_) <= FarTimeline::kJoinSamples) {
        recordedAt = nextCapture_;  // follows on
    } else {
        // A new run of capture: the estimators' signals start again from here.
        estimator_.Restart();
        drift_.Clear();
        estimatedFar_ = recordedAt;
    }
    nextCapture_ = recordedAt + count;
    std::int16_t reference[kFrame];
    for (int i = 0; i + kFrame <= count; i += kFrame) {
        Estimate(recordedAt + i, samples + i);
        // The lag moves by a hundredth of a sample in a frame at most.
        far_.Read(recordedAt + i + kLeadSamples - LagAt(recordedAt + i), reference, kFrame);
        // From the far-end frame's hand-over to this frame's processing: the
        // playback queue it waited in, the echo's way back beyond what that
        // queue reported, then this frame's age since capture.
        const int ageSamples = delaySamples + (count - i);
        const auto lag = std::lround(LagAt(recordedAt + i));
        processor_->ProcessNear(samples + i, reference,
                                static_cast<int>((playbackDelaySamples_ + lag + ageSamples) / pcm::kSamplesPerMs));
    }
}

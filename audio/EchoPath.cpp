#include "audio/EchoPath.h"

#include <algorithm>
#include <chrono>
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
    lagSamples_ = 0;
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

void EchoPath::Estimate(std::int64_t position, const std::int16_t* frame) {
    const std::int64_t known = std::max(far_.End(), position + kFrame);
    std::int16_t farFrame[kFrame];
    for (; estimatedFar_ + kFrame <= known; estimatedFar_ += kFrame) {
        far_.Read(estimatedFar_, farFrame, kFrame);
        estimator_.AddFar(farFrame);
    }
    estimator_.AddNear(frame);
    const int lag = estimator_.LagSamples();
    if (std::abs(lag - lagSamples_) > kRelearnSamples) {
        if (auto fresh = VoiceProcessor::Create(options_, engine_)) processor_ = std::move(fresh);
    }
    lagSamples_ = lag;
}

void EchoPath::Captured(std::int16_t* samples, int count, int delaySamples) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!processor_) return;
    std::int64_t recordedAt = clock_() - delaySamples - count;
    if (nextCapture_ >= 0 && std::llabs(recordedAt - nextCapture_) <= FarTimeline::kJoinSamples) {
        recordedAt = nextCapture_;  // follows on
    } else {
        // A new run of capture: the estimator's two signals start again from here.
        estimator_.Restart();
        estimatedFar_ = recordedAt;
    }
    nextCapture_ = recordedAt + count;
    std::int16_t reference[VoiceProcessor::kFrameSamples];
    for (int i = 0; i + VoiceProcessor::kFrameSamples <= count; i += VoiceProcessor::kFrameSamples) {
        Estimate(recordedAt + i, samples + i);
        far_.Read(recordedAt + i + kLeadSamples - lagSamples_, reference, VoiceProcessor::kFrameSamples);
        // From the far-end frame's hand-over to this frame's processing: the
        // playback queue it waited in, the echo's way back beyond what that
        // queue reported, then this frame's age since capture.
        int ageSamples = delaySamples + (count - i);
        processor_->ProcessNear(samples + i, reference,
                                (playbackDelaySamples_ + lagSamples_ + ageSamples) / pcm::kSamplesPerMs);
    }
}

#include "audio/EchoPath.h"

#include <chrono>
#include <cstdlib>

#include "audio/PcmFormat.h"

namespace {
// The reference leads the captured frame a little, so that an echo that
// comes back early by the clocks' unevenness is still ahead of it.
constexpr int kLeadSamples = 5 * pcm::kSamplesPerMs;
}  // namespace

std::int64_t EchoPath::SteadyClock() {
    auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return us.count() * pcm::kSampleRate / 1000000;
}

void EchoPath::Configure(const VoiceProcessor::Options& options, VoiceProcessor::Engine engine) {
    std::unique_ptr<VoiceProcessor> processor = VoiceProcessor::Create(options, engine);
    std::lock_guard<std::mutex> guard(lock_);
    processor_ = std::move(processor);
    far_.Clear();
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

void EchoPath::Captured(std::int16_t* samples, int count, int delaySamples) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!processor_) return;
    std::int64_t recordedAt = clock_() - delaySamples - count;
    if (nextCapture_ >= 0 && std::llabs(recordedAt - nextCapture_) <= FarTimeline::kJoinSamples) {
        recordedAt = nextCapture_;  // follows on
    }
    nextCapture_ = recordedAt + count;
    std::int16_t reference[VoiceProcessor::kFrameSamples];
    for (int i = 0; i + VoiceProcessor::kFrameSamples <= count; i += VoiceProcessor::kFrameSamples) {
        far_.Read(recordedAt + i + kLeadSamples, reference, VoiceProcessor::kFrameSamples);
        // From the far-end frame's hand-over to this frame's processing: the
        // playback queue it waited in, then this frame's age since capture.
        int ageSamples = delaySamples + (count - i);
        processor_->ProcessNear(samples + i, reference, (playbackDelaySamples_ + ageSamples) / pcm::kSamplesPerMs);
    }
}

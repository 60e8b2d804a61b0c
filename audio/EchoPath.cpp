#include "audio/EchoPath.h"

#include "audio/PcmFormat.h"

void EchoPath::Configure(const VoiceProcessor::Options& options, VoiceProcessor::Engine engine) {
    std::unique_ptr<VoiceProcessor> processor = VoiceProcessor::Create(options, engine);
    std::lock_guard<std::mutex> guard(lock_);
    processor_ = std::move(processor);
    playbackDelaySamples_ = 0;
}

void EchoPath::Played(const std::int16_t* samples, int count, int delaySamples) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!processor_) return;
    playbackDelaySamples_ = delaySamples;
    for (int i = 0; i + VoiceProcessor::kFrameSamples <= count; i += VoiceProcessor::kFrameSamples) {
        processor_->AnalyzeFar(samples + i);
    }
}

void EchoPath::Captured(std::int16_t* samples, int count, int delaySamples) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!processor_) return;
    for (int i = 0; i + VoiceProcessor::kFrameSamples <= count; i += VoiceProcessor::kFrameSamples) {
        // From the far-end frame's hand-over to this frame's processing: the
        // playback queue it waited in, then this frame's age since capture.
        int ageSamples = delaySamples + (count - i);
        processor_->ProcessNear(samples + i, (playbackDelaySamples_ + ageSamples) / pcm::kSamplesPerMs);
    }
}

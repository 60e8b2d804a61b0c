#include "audio/echo/WebRtcVoiceProcessor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

#include "audio/PcmFormat.h"

namespace {

// The module takes delays of 0..500 ms; beyond that it clamps and complains.
constexpr int kMaxDelayMs = 500;

void Fill(webrtc::AudioFrame* frame, const std::int16_t* samples) {
    frame->sample_rate_hz_ = pcm::kSampleRate;
    frame->num_channels_ = pcm::kChannels;
    frame->samples_per_channel_ = VoiceProcessor::kFrameSamples;
    std::memcpy(frame->data_, samples, VoiceProcessor::kFrameSamples * sizeof(std::int16_t));
}

}  // namespace

std::unique_ptr<WebRtcVoiceProcessor> WebRtcVoiceProcessor::Create(const Options& options) {
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    webrtc::AudioProcessing* module = webrtc::AudioProcessing::Create(config);
    if (!module) return nullptr;
    std::unique_ptr<WebRtcVoiceProcessor> processor(new WebRtcVoiceProcessor(module, options.echoCancel));
    const auto mono = webrtc::AudioProcessing::kMono;
    bool ok = module->Initialize(pcm::kSampleRate, pcm::kSampleRate, pcm::kSampleRate, mono, mono, mono) == 0;
    if (options.echoCancel) {
        webrtc::EchoCancellation* canceller = module->echo_cancellation();
        ok = ok && canceller->enable_drift_compensation(false) == 0 &&
             canceller->set_suppression_level(webrtc::EchoCancellation::kLowSuppression) == 0 &&
             canceller->Enable(true) == 0;
    }
    if (options.noiseSuppress) {
        webrtc::NoiseSuppression* suppressor = module->noise_suppression();
        ok = ok && suppressor->set_level(webrtc::NoiseSuppression::kModerate) == 0 && suppressor->Enable(true) == 0;
    }
    if (!ok) return nullptr;
    return processor;
}

WebRtcVoiceProcessor::WebRtcVoiceProcessor(webrtc::AudioProcessing* module, bool echoCancel)
    : module_(module), frame_(std::make_unique<webrtc::AudioFrame>()), echoCancel_(echoCancel) {}

WebRtcVoiceProcessor::~WebRtcVoiceProcessor() { delete module_; }

void WebRtcVoiceProcessor::AnalyzeFar(const std::int16_t* frame) {
    if (!echoCancel_) return;
    Fill(frame_.get(), frame);
    module_->AnalyzeReverseStream(frame_.get());
}

void WebRtcVoiceProcessor::ProcessNear(std::int16_t* frame, const std::int16_t*, int delayMs) {
    Fill(frame_.get(), frame);
    if (echoCancel_) module_->set_stream_delay_ms(std::clamp(delayMs, 0, kMaxDelayMs));
    if (module_->ProcessStream(frame_.get()) != 0) return;  // the frame goes out as captured
    std::memcpy(frame, frame_->data_, kFrameSamples * sizeof(std::int16_t));
}

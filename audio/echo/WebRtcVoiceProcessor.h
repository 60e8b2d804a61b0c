#pragma once
// VoiceProcessor over WebRTC's audio processing module (Debian's
// libwebrtc-audio-processing 0.3): its echo canceller with the extended
// filter (256 ms at 8 kHz, room for an unreported part of the delay) at the
// lowest suppression level, which keeps the most of the near-end voice
// during double talk, and its noise suppressor.

#include <memory>

#include "audio/echo/VoiceProcessor.h"

namespace webrtc {
class AudioProcessing;
class AudioFrame;
}  // namespace webrtc

class WebRtcVoiceProcessor : public VoiceProcessor {
  public:
    // Null when the module cannot be set up for 8000 Hz mono.
    static std::unique_ptr<WebRtcVoiceProcessor> Create(const Options& options);
    ~WebRtcVoiceProcessor() override;

    void AnalyzeFar(const std::int16_t* frame) override;
    void ProcessNear(std::int16_t* frame, int delayMs) override;

  private:
    WebRtcVoiceProcessor(webrtc::AudioProcessing* module, bool echoCancel);

    webrtc::AudioProcessing* const module_;  // owned
    std::unique_ptr<webrtc::AudioFrame> frame_;
    const bool echoCancel_;
};

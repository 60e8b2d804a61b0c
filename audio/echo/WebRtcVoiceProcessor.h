#pragma once
// VoiceProcessor over WebRTC's audio processing module (Debian's
// libwebrtc-audio-processing 0.3), for comparison with SpeexDSP's: its echo
// canceller with the extended filter (256 ms at 8 kHz, room for an
// unreported part of the delay) at the lowest suppression level, which
// keeps the most of the near-end voice during double talk, and its noise
// suppressor. It aligns the reference itself from the reported delay.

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
    // Aligns the reference itself from delayMs.
    void ProcessNear(std::int16_t* frame, const std::int16_t* reference, int delayMs) override;

  private:
    WebRtcVoiceProcessor(webrtc::AudioProcessing* module, bool echoCancel);

    webrtc::AudioProcessing* const module_;  // owned
    std::unique_ptr<webrtc::AudioFrame> frame_;
    const bool echoCancel_;
};

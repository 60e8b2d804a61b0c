#include "audio/echo/VoiceProcessor.h"

#include "audio/echo/WebRtcVoiceProcessor.h"

std::unique_ptr<VoiceProcessor> VoiceProcessor::Create(const Options& options) {
    if (!options.echoCancel && !options.noiseSuppress) return nullptr;
    return WebRtcVoiceProcessor::Create(options);
}

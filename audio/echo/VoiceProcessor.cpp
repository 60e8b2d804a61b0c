#include "audio/echo/VoiceProcessor.h"

#include "audio/echo/SpeexVoiceProcessor.h"
#include "audio/echo/WebRtcVoiceProcessor.h"

std::unique_ptr<VoiceProcessor> VoiceProcessor::Create(const Options& options, Engine engine) {
    if (!options.echoCancel && !options.noiseSuppress) return nullptr;
    if (engine == Engine::Speex) return SpeexVoiceProcessor::Create(options);
    return WebRtcVoiceProcessor::Create(options);
}

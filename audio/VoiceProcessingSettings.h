#pragma once
// AUDIOINFO "EchoCancel" and "NoiseSuppress": 1 on, 0 off, a missing or
// empty value on. Read when the recorder opens.

#include "audio/echo/VoiceProcessor.h"

namespace voice_processing_settings {

VoiceProcessor::Options Read();
void Write(const VoiceProcessor::Options& options);

}  // namespace voice_processing_settings

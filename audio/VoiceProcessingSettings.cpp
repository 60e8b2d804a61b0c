#include "audio/VoiceProcessingSettings.h"

#include <string>

#include "platform/SettingsStore.h"

namespace {

constexpr const char* kEchoCancel = "EchoCancel";
constexpr const char* kNoiseSuppress = "NoiseSuppress";

bool ReadSwitch(const char* key) {
    std::string text;
    if (!SettingsStore::ReadText(settings::kAudioInfo, key, text)) return true;
    return SettingsStore::ParseNumber(text) != 0;
}

}  // namespace

namespace voice_processing_settings {

VoiceProcessor::Options Read() {
    VoiceProcessor::Options options;
    options.echoCancel = ReadSwitch(kEchoCancel);
    options.noiseSuppress = ReadSwitch(kNoiseSuppress);
    return options;
}

void Write(const VoiceProcessor::Options& options) {
    SettingsStore::WriteNumber(settings::kAudioInfo, kEchoCancel, options.echoCancel ? 1 : 0);
    SettingsStore::WriteNumber(settings::kAudioInfo, kNoiseSuppress, options.noiseSuppress ? 1 : 0);
}

}  // namespace voice_processing_settings

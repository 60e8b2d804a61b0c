#include "audio/AudioChannel.h"

AudioChannel::AudioChannel() = default;
AudioChannel::~AudioChannel() = default;

void AudioChannel::SetNotifyTarget(MessageTarget*, unsigned) {}
int AudioChannel::OpenReceiver(int, const std::string&) { return 0; }
int AudioChannel::ConnectSender(const std::string&, int) { return 0; }
void AudioChannel::CloseSender() {}
void AudioChannel::CloseReceiver() {}
int AudioChannel::VoiceOn() { return 1; }
void AudioChannel::VoiceOff() {}
long AudioChannel::OnSocketNotify(WParam, LParam) { return 0; }

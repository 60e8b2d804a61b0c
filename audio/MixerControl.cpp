#include "audio/MixerControl.h"

#include "audio/MixerDevice.h"
#include "audio/MixerLevel.h"
#include "audio/PlaybackGain.h"
#include "audio/PlaybackGainMixer.h"
#include "platform/MessageTarget.h"
#include "platform/WindowMessages.h"

MixerControl::MixerControl() = default;

MixerControl::~MixerControl() { Close(); }

void MixerControl::Open(MessageTarget* owner) {
    Open(owner, std::make_unique<PlaybackGainMixer>(PlaybackGain::Phone()));
}

void MixerControl::Open(MessageTarget* owner, std::unique_ptr<MixerDevice> device) {
    owner_ = owner;
    device_ = std::move(device);
    if (!device_) return;
    device_->OnChange([this] { PostMessageTo(owner_, wm::kMixerControlChange, 0, 0); });
    bool on = true;
    if (device_->ReadSwitch(&on) && !on) device_->WriteSwitch(true);
}

bool MixerControl::SetMute(bool on) { return device_ && device_->WriteSwitch(!on); }

bool MixerControl::SetVolume(int level) {
    std::int64_t min = 0, max = 0, current = 0;
    if (!device_ || !device_->VolumeRange(&min, &max) || !device_->ReadVolume(&current)) return false;
    return device_->WriteVolume(mixerlevel::ToValue(min, max, level));
}

std::int32_t MixerControl::ReadVolume(int& level) {
    if (!device_) return -1;
    std::int64_t min = 0, max = 0, value = 0;
    if (device_->VolumeRange(&min, &max) && device_->ReadVolume(&value)) {
        level = mixerlevel::FromValue(min, max, value);
    }
    return 1;
}

void MixerControl::Close() { device_.reset(); }

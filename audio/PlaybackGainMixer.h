#pragma once
// The phone's own playback volume (PlaybackGain) as the mixer the control
// bar drives: its volume runs 0..PlaybackGain::kFullScale, its switch is
// on while not muted. Every write is reported as a change, at once.

#include "audio/MixerDevice.h"

class PlaybackGain;

class PlaybackGainMixer : public MixerDevice {
  public:
    explicit PlaybackGainMixer(PlaybackGain& gain) : gain_(gain) {}

    bool HasVolume() const override { return true; }
    bool HasSwitch() const override { return true; }
    bool VolumeRange(std::int64_t* min, std::int64_t* max) const override;
    bool ReadVolume(std::int64_t* value) const override;
    bool WriteVolume(std::int64_t value) override;
    bool ReadSwitch(bool* on) const override;
    bool WriteSwitch(bool on) override;
    void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

  private:
    void Changed() const;

    PlaybackGain& gain_;
    std::function<void()> changed_;
};

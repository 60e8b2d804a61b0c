#pragma once
// A mixer device for tests: a volume control with a chosen range, a switch,
// reads that can be made to fail, and a way to announce a change as another
// program would.

#include <functional>

#include "audio/MixerDevice.h"

class FakeAudioMixer : public MixerDevice {
  public:
    FakeAudioMixer(std::int64_t min, std::int64_t max) : min_(min), max_(max) {}

    bool HasVolume() const override { return true; }
    bool HasSwitch() const override { return true; }
    bool VolumeRange(std::int64_t* min, std::int64_t* max) const override {
        *min = min_;
        *max = max_;
        return true;
    }
    bool ReadVolume(std::int64_t* value) const override {
        if (failReads) return false;
        *value = volume;
        return true;
    }
    bool WriteVolume(std::int64_t value) override {
        volume = value;
        Changed();
        return true;
    }
    bool ReadSwitch(bool* on) const override {
        *on = switchOn;
        return true;
    }
    bool WriteSwitch(bool on) override {
        switchOn = on;
        Changed();
        return true;
    }
    void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }
    void Changed() {
        if (changed_) changed_();
    }

    std::int64_t volume = 0;
    bool switchOn = false;
    bool failReads = false;

  private:
    std::int64_t min_, max_;
    std::function<void()> changed_;
};

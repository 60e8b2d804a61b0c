#pragma once
// The output controls as the mixer control needs them: the volume and the
// on/off switch of the output that carries the peer's voice, and a signal
// when one of them changes. The phone's own playback volume
// (PlaybackGainMixer) lives below this interface; all of it runs on the UI
// thread.

#include <cstdint>
#include <functional>

class MixerDevice {
  public:
    virtual ~MixerDevice() = default;

    virtual bool HasVolume() const = 0;
    virtual bool HasSwitch() const = 0;
    virtual bool VolumeRange(std::int64_t* min, std::int64_t* max) const = 0;
    virtual bool ReadVolume(std::int64_t* value) const = 0;
    virtual bool WriteVolume(std::int64_t value) = 0;
    // The switch is on when the output sounds (not muted).
    virtual bool ReadSwitch(bool* on) const = 0;
    virtual bool WriteSwitch(bool on) = 0;
    // Called on the UI thread after a control changed.
    virtual void OnChange(std::function<void()> changed) = 0;
};

#pragma once
// The ALSA simple mixer of a card: its "Master" playback element, or "PCM"
// when there is no Master. Changes made anywhere (this program, alsamixer)
// arrive through the mixer's poll descriptors, watched on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "audio/MixerDevice.h"

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;
class QSocketNotifier;

class AlsaMixer : public MixerDevice {
  public:
    // The mixer of the card that plays `outputDevice` (an ALSA PCM name);
    // null when there is none or it has neither element.
    static std::unique_ptr<AlsaMixer> Open(const std::string& outputDevice);
    // Takes over a loaded mixer and finds its element; closes the mixer and
    // returns null when it has neither.
    static std::unique_ptr<AlsaMixer> FromMixer(snd_mixer_t* mixer);
    // The mixer of the card a PCM name picks ("hw:N" for "plughw:N",
    // "sysdefault:CARD=N", "hw:CARD=N,DEV=0" ...), "default" for names that
    // pick none.
    static std::string MixerNameFor(const std::string& outputDevice);
    ~AlsaMixer() override;

    bool HasVolume() const override;
    bool HasSwitch() const override;
    bool VolumeRange(std::int64_t* min, std::int64_t* max) const override;
    bool ReadVolume(std::int64_t* value) const override;
    bool WriteVolume(std::int64_t value) override;
    bool ReadSwitch(bool* on) const override;
    bool WriteSwitch(bool on) override;
    void OnChange(std::function<void()> changed) override;

  private:
    AlsaMixer(snd_mixer_t* mixer, snd_mixer_elem_t* element);
    void HandleEvents();

    snd_mixer_t* mixer_;
    snd_mixer_elem_t* element_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    std::function<void()> changed_;
};

#pragma once
// The sound card's volume and mute for everything the computer plays, the
// peer's voice included, for the control bar: a level 0..10 and a mute
// switch. Open finds the mixer of the output card and unmutes its output
// once; every change of the card's controls (also from other programs) is
// reported to the owner as wm::kMixerControlChange, on the UI thread. With no
// mixer every operation fails quietly: SetMute and SetVolume false,
// ReadVolume -1. Everything runs on the UI thread.

#include <cstdint>
#include <memory>

class MessageTarget;
class MixerDevice;

class MixerControl {
  public:
    MixerControl();
    ~MixerControl();
    MixerControl(const MixerControl&) = delete;
    MixerControl& operator=(const MixerControl&) = delete;

    // The mixer of the AUDIOINFO output device's card.
    void Open(MessageTarget* owner);
    // For a given mixer (tests: a fake one).
    void Open(MessageTarget* owner, std::unique_ptr<MixerDevice> device);
    bool SetMute(bool on);
    bool SetVolume(int level);
    // -1 without a mixer; otherwise 1, with level set when the read succeeded.
    std::int32_t ReadVolume(int& level);
    void Close();

  private:
    MessageTarget* owner_ = nullptr;
    std::unique_ptr<MixerDevice> device_;
};

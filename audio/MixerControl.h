#pragma once
// The volume and mute of what the phone plays (the peer's voice), for the
// control bar: a level 0..10 and a mute switch. Open takes the phone's own
// playback volume, never the sound card's, so the desktop's and every other
// program's sound stay as the user set them, on every output device; it is
// unmuted once. Every change is reported to the owner as
// wm::kMixerControlChange, on the UI thread. With no mixer every operation
// fails quietly: SetMute and SetVolume false, ReadVolume -1. Everything runs
// on the UI thread.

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

    // The phone's own playback volume (PlaybackGain::Phone).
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

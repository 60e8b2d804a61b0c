#pragma once
// The phone's own playback volume: a gain on every sample the phone plays,
// and a mute. Only the phone's sound changes: the desktop's volume and
// every other program's stay as the user set them, and it works alike on
// every output device (ALSA's default, a sound server, a card, a WAV
// file). One per process, as the phone plays through one player at a
// time: the control bar sets it on the UI thread, the player's device
// thread applies it to every block.

#include <atomic>
#include <cstdint>

class PlaybackGain {
  public:
    static constexpr int kFullScale = 1000;  // thousandths: samples pass unchanged

    static PlaybackGain& Phone();

    void SetScale(int thousandths);  // clamped to 0..kFullScale
    int Scale() const { return scale_.load(); }
    void SetMuted(bool muted) { muted_.store(muted); }
    bool Muted() const { return muted_.load(); }
    // Scales count samples in place (silence while muted).
    void Apply(std::int16_t* samples, int count) const;

  private:
    std::atomic<int> scale_{kFullScale};  // written on the UI thread, read by the player
    std::atomic<bool> muted_{false};      // likewise
};

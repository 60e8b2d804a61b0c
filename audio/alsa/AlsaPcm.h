#pragma once
// Opens an ALSA PCM for 16-bit, 8 kHz, mono through the plug layer (which
// converts rate, format and channels for the hardware), and keeps ALSA's own
// error printing quiet so that a failure is reported once, by the caller,
// with ALSA's text.

#include <string>

typedef struct _snd_pcm snd_pcm_t;

namespace alsa {

// Keeps ALSA's own error printing quiet (once per process).
void QuietLibraryErrors();
// "hw:..." names the raw hardware; the plug layer in front of it is "plughw:...".
std::string PlugName(const std::string& device);
// Null on failure, with ALSA's reason in *error.
snd_pcm_t* OpenPcm(const std::string& device, bool capture, std::string* error);
// Waits up to timeoutMs for the device; brings it back after an over- or
// underrun. Returns frames that can be transferred now (0: none), -1 on failure.
long WaitReady(snd_pcm_t* pcm, int timeoutMs);
// ALSA's delay of the stream in frames (0 when it cannot tell): for playback
// the frames written and not yet played, for capture those captured and not
// yet read.
int Delay(snd_pcm_t* pcm);
// After an over- or underrun: prepares the device again. False when it cannot.
bool Recover(snd_pcm_t* pcm, int error);

}  // namespace alsa

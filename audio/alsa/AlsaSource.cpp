#include "audio/alsa/AlsaSource.h"

#include <alsa/asoundlib.h>

#include <algorithm>

#include "audio/alsa/AlsaPcm.h"

AlsaSource::~AlsaSource() {
    if (pcm_) snd_pcm_close(pcm_);
}

bool AlsaSource::Open(const std::string& device, std::string* error) {
    pcm_ = alsa::OpenPcm(device, true, error);
    return pcm_ != nullptr;
}

bool AlsaSource::Start() {
    snd_pcm_drop(pcm_);
    return snd_pcm_prepare(pcm_) == 0 && snd_pcm_start(pcm_) == 0;
}

int AlsaSource::Read(std::int16_t* samples, int count, int timeoutMs) {
    long ready = alsa::WaitReady(pcm_, timeoutMs);
    if (ready <= 0) {
        // A recovered overrun leaves the stream prepared: start it again.
        if (ready == 0 && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
        return static_cast<int>(ready);
    }
    snd_pcm_sframes_t got = snd_pcm_readi(pcm_, samples, static_cast<snd_pcm_uframes_t>(std::min<long>(count, ready)));
    if (got == -EAGAIN) return 0;
    if (got < 0) return alsa::Recover(pcm_, static_cast<int>(got)) ? 0 : -1;
    return static_cast<int>(got);
}

void AlsaSource::Stop() { snd_pcm_drop(pcm_); }

int AlsaSource::DelaySamples() { return alsa::Delay(pcm_); }

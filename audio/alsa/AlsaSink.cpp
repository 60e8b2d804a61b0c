#include "audio/alsa/AlsaSink.h"

#include <alsa/asoundlib.h>

#include <algorithm>

#include "audio/alsa/AlsaPcm.h"

AlsaSink::~AlsaSink() {
    if (pcm_) snd_pcm_close(pcm_);
}

bool AlsaSink::Open(const std::string& device, std::string* error) {
    pcm_ = alsa::OpenPcm(device, false, error);
    return pcm_ != nullptr;
}

int AlsaSink::Write(const std::int16_t* samples, int count, int timeoutMs) {
    long ready = alsa::WaitReady(pcm_, timeoutMs);
    if (ready <= 0) return static_cast<int>(ready);
    snd_pcm_sframes_t put = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(std::min<long>(count, ready)));
    if (put == -EAGAIN) return 0;
    if (put < 0) return alsa::Recover(pcm_, static_cast<int>(put)) ? 0 : -1;
    return static_cast<int>(put);
}

void AlsaSink::Drop() {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
}

int AlsaSink::DelaySamples() { return alsa::Delay(pcm_); }

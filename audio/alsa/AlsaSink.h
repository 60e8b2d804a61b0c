#pragma once
// Plays into an ALSA playback device.

#include <string>

#include "audio/PcmSink.h"

typedef struct _snd_pcm snd_pcm_t;

class AlsaSink : public PcmSink {
  public:
    AlsaSink() = default;
    ~AlsaSink() override;
    AlsaSink(const AlsaSink&) = delete;
    AlsaSink& operator=(const AlsaSink&) = delete;

    bool Open(const std::string& device, std::string* error);
    int Write(const std::int16_t* samples, int count, int timeoutMs) override;
    void Drop() override;
    int DelaySamples() override;

  private:
    snd_pcm_t* pcm_ = nullptr;  // written through by the device thread only
};

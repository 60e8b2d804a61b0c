#pragma once
// Records from an ALSA capture device.

#include <string>

#include "audio/PcmSource.h"

typedef struct _snd_pcm snd_pcm_t;

class AlsaSource : public PcmSource {
  public:
    AlsaSource() = default;
    ~AlsaSource() override;
    AlsaSource(const AlsaSource&) = delete;
    AlsaSource& operator=(const AlsaSource&) = delete;

    bool Open(const std::string& device, std::string* error);
    bool Start() override;
    int Read(std::int16_t* samples, int count, int timeoutMs) override;
    void Stop() override;
    int DelaySamples() override;

  private:
    snd_pcm_t* pcm_ = nullptr;  // the device thread reads through it between Start and Stop
};

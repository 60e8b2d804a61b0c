#pragma once
// Records from a WAV file ("wav:PATH" input): its samples at the pace of a
// real device, then silence for as long as the stream runs.

#include <string>

#include "audio/paced/RealTimeSource.h"
#include "audio/wavfile/WavFileReader.h"

class WavFileSource : public RealTimeSource {
  public:
    bool Open(const std::string& path, std::string* error) { return reader_.Open(path, error); }

  protected:
    void Produce(std::int16_t* samples, int count) override;

  private:
    WavFileReader reader_;  // device thread, once opened
};

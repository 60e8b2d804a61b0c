#pragma once
// Plays into a WAV file ("wav:PATH" output) at the pace of a real device,
// the silences between played blocks included, so the file follows the wall
// clock from Open on and stays a valid WAV file at every moment.

#include <string>

#include "audio/paced/RealTimeSink.h"
#include "audio/wavfile/WavFileWriter.h"

class WavFileSink : public RealTimeSink {
  public:
    bool Open(const std::string& path, std::string* error) { return writer_.Open(path, error); }

  protected:
    bool Emit(const std::int16_t* samples, int count) override { return writer_.Append(samples, count); }

  private:
    WavFileWriter writer_;  // device thread, once opened
};

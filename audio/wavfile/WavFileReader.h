#pragma once
// Reads the samples of a WAV file of 16-bit PCM, 8000 Hz, mono (RIFF/WAVE
// with a "fmt " and a "data" chunk). Any other format is refused at Open with
// a reason a person can read. A data chunk whose size field runs past the end
// of the file (a recording still being written) is read up to the end.

#include <cstdint>
#include <cstdio>
#include <string>

class WavFileReader {
  public:
    WavFileReader() = default;
    ~WavFileReader();
    WavFileReader(const WavFileReader&) = delete;
    WavFileReader& operator=(const WavFileReader&) = delete;

    bool Open(const std::string& path, std::string* error);
    // Reads up to count samples; returns how many were read (0 at the end).
    int Read(std::int16_t* samples, int count);
    std::int64_t SampleCount() const { return dataBytes_ / 2; }

  private:
    bool CheckFormat(const unsigned char* fmt, std::uint32_t size, std::string* error) const;

    std::FILE* file_ = nullptr;
    std::int64_t dataBytes_ = 0;  // bytes of samples in the data chunk
    std::int64_t readBytes_ = 0;  // bytes of samples read so far
};

#pragma once
// Writes a WAV file of 16-bit PCM, 8000 Hz, mono that is valid at every
// moment: the header is written first with the sizes of what is there, and
// after each append of samples the two size fields are brought up to date.
// A program killed at any point leaves a readable recording (at worst the
// last append is not yet counted by the header).

#include <cstdint>
#include <string>

class WavFileWriter {
  public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates or empties the file and writes the header of an empty recording.
    bool Open(const std::string& path, std::string* error);
    // Appends count samples, or count samples of silence when samples is null.
    bool Append(const std::int16_t* samples, int count);

  private:
    bool WriteAt(const void* bytes, std::size_t count, std::int64_t offset);
    bool UpdateSizes();

    int fd_ = -1;
    std::int64_t dataBytes_ = 0;  // sample bytes written behind the header
};

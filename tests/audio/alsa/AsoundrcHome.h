#pragma once
// A private HOME for the ALSA tests with an .asoundrc of devices built from
// ALSA's own plugins, so the ALSA code runs for real on a machine without a
// sound card: "null" takes and gives samples at once, "file" keeps what is
// played in a raw file and records from another, "plug" converts for a slave
// with a fixed format.
//
//   kovany_play      plays into played.raw at 8 kHz mono (no conversion)
//   kovany_record    records from recorded.raw at 8 kHz mono
//   kovany_play48    plug in front of a 48 kHz stereo file device (played48.raw)
//   kovany_record48  plug in front of a 48 kHz stereo file device (recorded48.raw)
//   default          plug in front of a file device (default.raw)
//
// ALSA reads its configuration once per process, so the home is made once,
// before the first ALSA call, and kept for the process.

#include <cstdint>
#include <string>
#include <vector>

namespace alsa_test {

// The folder of the raw files; sets HOME on the first call.
const std::string& Home();
std::string PathOf(const std::string& file);
std::vector<std::int16_t> ReadRaw(const std::string& file);
void WriteRaw(const std::string& file, const std::vector<std::int16_t>& samples);

}  // namespace alsa_test

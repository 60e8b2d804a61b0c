#include "audio/wavfile/WavFileReader.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "audio/PcmFormat.h"

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

WavFileReader::~WavFileReader() {
    if (file_) std::fclose(file_);
}

bool WavFileReader::CheckFormat(const unsigned char* fmt, std::uint32_t size, std::string* error) const {
    if (size < 16) {
        *error = "the fmt chunk is too short";
        return false;
    }
    std::uint16_t tag = Le16(fmt);
    // An extensible header names its real format in the first two bytes of its sub-format.
    if (tag == kFormatExtensible && size >= 26) tag = Le16(fmt + 24);
    std::uint16_t channels = Le16(fmt + 2);
    std::uint32_t rate = Le32(fmt + 4);
    std::uint16_t bits = Le16(fmt + 14);
    if (tag == kFormatPcm && channels == pcm::kChannels && rate == pcm::kSampleRate && bits == pcm::kBitsPerSample) {
        return true;
    }
    *error = "not 8000 Hz mono 16-bit PCM (format tag " + std::to_string(tag) + ", " + std::to_string(rate) + " Hz, " +
             std::to_string(channels) + " channels, " + std::to_string(bits) + " bits)";
    return false;
}

bool WavFileReader::Open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "rbe");
    if (!file_) {
        *error = std::strerror(errno);
        return false;
    }
    std::fseek(file_, 0, SEEK_END);
    long fileSize = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);

    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, file_) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF/WAVE file";
        return false;
    }
    bool formatSeen = false;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, sizeof chunk, file_) == sizeof chunk) {
        std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size > 1024) break;
            std::vector<unsigned char> fmt(size);
            if (std::fread(fmt.data(), 1, size, file_) != size) break;
            if (!CheckFormat(fmt.data(), size, error)) return false;
            formatSeen = true;
            if (size & 1) std::fseek(file_, 1, SEEK_CUR);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!formatSeen) break;
            std::int64_t remaining = fileSize - std::ftell(file_);
            dataBytes_ = std::min<std::int64_t>(size, remaining) & ~std::int64_t{1};
            return true;
        } else {
            std::fseek(file_, static_cast<long>(size + (size & 1)), SEEK_CUR);
        }
    }
    *error = formatSeen ? "no data chunk" : "no fmt chunk before the data";
    return false;
}

int WavFileReader::Read(std::int16_t* samples, int count) {
    std::int64_t left = (dataBytes_ - readBytes_) / 2;
    int want = static_cast<int>(std::min<std::int64_t>(count, left));
    if (want <= 0) return 0;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(want) * 2);
    int got = static_cast<int>(std::fread(bytes.data(), 2, static_cast<std::size_t>(want), file_));
    for (int i = 0; i < got; ++i) samples[i] = static_cast<std::int16_t>(Le16(&bytes[2 * i]));
    readBytes_ += 2 * got;
    if (got < want) readBytes_ = dataBytes_;  // the file ended early
    return got;
}

#include "audio/wavfile/WavFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "audio/PcmFormat.h"

namespace {

constexpr int kHeaderBytes = 44;
constexpr int kRiffSizeOffset = 4;
constexpr int kDataSizeOffset = 40;

void PutLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

WavFileWriter::~WavFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool WavFileWriter::Open(const std::string& path, std::string* error) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        *error = std::strerror(errno);
        return false;
    }
    constexpr int kBlockAlign = pcm::kChannels * pcm::kBitsPerSample / 8;
    unsigned char header[kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    PutLe32(header + kRiffSizeOffset, kHeaderBytes - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, 1);  // PCM
    PutLe16(header + 22, pcm::kChannels);
    PutLe32(header + 24, pcm::kSampleRate);
    PutLe32(header + 28, pcm::kSampleRate * kBlockAlign);
    PutLe16(header + 32, kBlockAlign);
    PutLe16(header + 34, pcm::kBitsPerSample);
    std::memcpy(header + 36, "data", 4);
    PutLe32(header + kDataSizeOffset, 0);
    if (!WriteAt(header, sizeof header, 0)) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

bool WavFileWriter::WriteAt(const void* bytes, std::size_t count, std::int64_t offset) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        ssize_t done = ::pwrite(fd_, p, count, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        offset += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool WavFileWriter::UpdateSizes() {
    unsigned char size[4];
    PutLe32(size, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes_));
    if (!WriteAt(size, 4, kRiffSizeOffset)) return false;
    PutLe32(size, static_cast<std::uint32_t>(dataBytes_));
    return WriteAt(size, 4, kDataSizeOffset);
}

bool WavFileWriter::Append(const std::int16_t* samples, int count) {
    if (fd_ < 0 || count <= 0) return fd_ >= 0;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 2, 0);
    if (samples) {
        for (int i = 0; i < count; ++i) PutLe16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    }
    if (!WriteAt(bytes.data(), bytes.size(), kHeaderBytes + dataBytes_)) return false;
    dataBytes_ += static_cast<std::int64_t>(bytes.size());
    return UpdateSizes();
}

// Writes the video fuzz target's seeds: a format message and three frames of
// the test pattern compressed by the codec module, as a peer sends them,
// once whole and once cut into small reads. Run by hand when the codec's
// stream changes: video_seed_writer tests/fuzz/corpus/video_stream
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fakes/FakeVideoWindows.h"
#include "video/VideoCodec.h"
#include "wire/PacketHeader.h"

namespace {

void Append(std::vector<unsigned char>& out, std::uint32_t type, const unsigned char* payload, std::uint32_t length) {
    unsigned char header[kPacketHeaderSize];
    PacketHeader{length, type, 0}.Encode(header);
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), payload, payload + length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    testing_support::UseCodecModule();
    const int width = 176, height = 144;
    std::vector<unsigned char> stream;
    unsigned char format[16];
    PutLe32(format, 1);
    PutLe32(format + 4, width);
    PutLe32(format + 8, height);
    PutLe32(format + 12, 0);
    Append(stream, msg::kVideoFormat, format, sizeof format);

    VideoCodec codec;
    DibBuffer frame;
    frame.Create(24, width, height);
    codec.BeginCompress(frame);
    for (std::uint32_t n = 0; n < 3; ++n) {
        testing_support::Picture picture = testing_support::DrawTestPicture(width, height, n);
        std::copy(picture.pixels.begin(), picture.pixels.end(), frame.Pixels());
        DibBuffer output(codec.Compress(frame, n == 0));
        if (output.IsEmpty()) return 1;
        Append(stream, msg::kVideoFrame, output.Pixels(), output.Header()->biSizeImage);
    }
    codec.EndCompress();
    frame.Free();

    std::string folder = argv[1];
    for (unsigned char readSize : {0, 9}) {  // the target's first byte: whole reads, then reads of 81 bytes
        std::ofstream out(folder + "/format_and_three_frames_" + std::to_string(readSize), std::ios::binary);
        out.put(static_cast<char>(readSize));
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    return 0;
}

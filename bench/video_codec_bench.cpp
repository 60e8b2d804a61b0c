// Codec benchmark: how much of the 100 ms frame period encoding and decoding
// take at 176 x 144 and 352 x 288, and the picture fidelity (luma PSNR) the
// VP8 module gives per byte, beside ffmpeg's H.263 encoder driven to the same
// bytes per frame on the same raw frames. Every figure is measured in this
// run; the ffmpeg command line tool must be installed.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/video/CodecTestPicture.h"
#include "video/CodecDriver.h"
#include "video/VideoCodec.h"

namespace {

constexpr double kFramePeriodMs = 100.0;  // the channel's 10 frames per second
constexpr int kFrames = 60;               // one key frame period
constexpr int kFramesPerSecond = 10;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Result {
    double bytesPerFrame = 0;
    double largestFrame = 0;  // bytes
    double psnr = 0;          // mean over the frames, dB
    double encodeMs = 0;
    double decodeMs = 0;  // per frame
};

std::vector<std::vector<std::uint8_t>> Pictures(int width, int height) {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int number = 0; number < kFrames; ++number) pictures.push_back(codec_test::PictureBgr(width, height, number));
    return pictures;
}

// Sends every picture through a sender and a receiver codec object, as a call does.
Result RunKxvc(int width, int height, std::int32_t quality, const std::vector<std::vector<std::uint8_t>>& pictures) {
    Result result;
    VideoCodec sender, receiver;
    sender.SetQuality(quality);
    DibBuffer received;
    received.Create(24, width, height);
    receiver.BeginDecompress(received);
    DibBuffer frame;
    for (int number = 0; number < kFrames; ++number) {
        frame.Free();
        codec_test::MakeCameraFrame(frame, codec_test::CameraFormat::kRgb24, width, height, pictures[number]);
        if (number == 0) sender.BeginCompress(frame);
        Clock::time_point start = Clock::now();
        DibBuffer compressed(sender.Compress(frame, number == 0));
        result.encodeMs += MillisecondsSince(start);
        if (compressed.IsEmpty()) continue;
        const std::uint32_t size = compressed.Header()->biSizeImage;
        std::memcpy(received.Pixels(), compressed.Pixels(), size);
        received.Header()->biSizeImage = size;
        start = Clock::now();
        DibBuffer decoded(receiver.Decompress(received));
        result.decodeMs += MillisecondsSince(start);
        result.bytesPerFrame += size;
        result.largestFrame = std::max(result.largestFrame, double(size));
        if (!decoded.IsEmpty()) result.psnr += codec_test::Psnr(decoded, pictures[number]);
    }
    frame.Free();
    sender.EndCompress();
    receiver.EndDecompress();
    received.Free();
    result.bytesPerFrame /= kFrames;
    result.psnr /= kFrames;
    result.encodeMs /= kFrames;
    result.decodeMs /= kFrames;
    return result;
}

// Runs ffmpeg with these arguments (no shell); true when it exits with 0.
bool RunFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = "ffmpeg";
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// H.263 through ffmpeg aiming at targetBytesPerFrame, on the same raw frames.
Result RunH263(int width, int height, double targetBytesPerFrame,
               const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& folder) {
    Result result;
    const std::string raw = folder + "/in.bgr", coded = folder + "/out.h263", decodedPath = folder + "/out.bgr";
    {
        std::ofstream out(raw, std::ios::binary);
        for (const auto& picture : pictures)
            out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string bitsPerSecond = std::to_string(long(targetBytesPerFrame * 8 * kFramesPerSecond));
    if (!RunFfmpeg({"-hide_banner", "-loglevel", "error", "-y",   "-f",   "rawvideo",
                    "-pix_fmt",     "bgr24",     "-s",    size,   "-r",   std::to_string(kFramesPerSecond),
                    "-i",           raw,         "-c:v",  "h263", "-b:v", bitsPerSecond,
                    "-g",           "60",        "-f",    "h263", coded}) ||
        !RunFfmpeg({"-hide_banner", "-loglevel", "error", "-y", "-i", coded, "-f", "rawvideo", "-pix_fmt", "bgr24",
                    decodedPath})) {
        result.psnr = -1;
        return result;
    }
    result.bytesPerFrame = double(ReadFile(coded).size()) / kFrames;
    const std::vector<std::uint8_t> decoded = ReadFile(decodedPath);
    const std::size_t frameBytes = std::size_t(width) * height * 3;
    int frames = 0;
    for (int number = 0; number < kFrames && (number + 1) * frameBytes <= decoded.size(); ++number, ++frames) {
        std::vector<std::uint8_t> picture(decoded.begin() + std::ptrdiff_t(number * frameBytes),
                                          decoded.begin() + std::ptrdiff_t((number + 1) * frameBytes));
        result.psnr += codec_test::Psnr(picture, pictures[number]);
    }
    if (frames) result.psnr /= frames;
    return result;
}

// ffmpeg's rate control misses its target by a good share at these sizes,
// so the target is corrected from what came out until the bytes per frame
// are within 3 % of VP8's (or the closest of six tries).
Result RunH263AtBytes(int width, int height, double bytesPerFrame,
                      const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& folder) {
    Result best;
    double target = bytesPerFrame;
    for (int attempt = 0; attempt < 6; ++attempt) {
        Result tried = RunH263(width, height, target, pictures, folder);
        if (tried.bytesPerFrame <= 0) break;
        if (best.bytesPerFrame <= 0 ||
            std::abs(tried.bytesPerFrame - bytesPerFrame) < std::abs(best.bytesPerFrame - bytesPerFrame)) {
            best = tried;
        }
        if (std::abs(tried.bytesPerFrame - bytesPerFrame) <= 0.03 * bytesPerFrame) break;
        target *= bytesPerFrame / tried.bytesPerFrame;
    }
    return best;
}

}  // namespace

int main() {
    if (!std::getenv("KOVANY_CODEC_MODULE")) setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
    {
        VideoCodec probe;
        if (!CodecDriver::Instance().IsLoaded()) {
            std::fprintf(stderr, "codec module not found at %s\n", CodecDriver::ModulePath().c_str());
            return 1;
        }
    }
    char folderTemplate[] = "/tmp/kovany-codec-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) return 1;

    const int sizes[][2] = {{176, 144}, {352, 288}};
    std::printf("Coding time per frame as a fraction of the %.0f ms frame period (quality 7000, %d frames)\n",
                kFramePeriodMs, kFrames);
    std::printf("%-10s %12s %12s %12s %14s\n", "size", "encode", "decode", "bytes/frame", "largest frame");
    for (const auto& size : sizes) {
        Result r = RunKxvc(size[0], size[1], 7000, Pictures(size[0], size[1]));
        std::printf("%4dx%-5d %12.4f %12.4f %12.0f %14.0f\n", size[0], size[1], r.encodeMs / kFramePeriodMs,
                    r.decodeMs / kFramePeriodMs, r.bytesPerFrame, r.largestFrame);
    }

    std::printf("\nLuma PSNR against bytes per frame: kxvc (VP8) beside ffmpeg H.263 at the same bytes\n");
    std::printf("%-10s %8s | %10s %9s | %10s %9s | %9s %11s\n", "size", "quality", "VP8 B/fr", "VP8 dB", "H263 B/fr",
                "H263 dB", "dB gain", "bytes ratio");
    const std::int32_t qualities[] = {0, 2000, 4000, 7000, 10000};
    for (const auto& size : sizes) {
        const auto pictures = Pictures(size[0], size[1]);
        for (std::int32_t quality : qualities) {
            Result vp8 = RunKxvc(size[0], size[1], quality, pictures);
            Result h263 = RunH263AtBytes(size[0], size[1], vp8.bytesPerFrame, pictures, folder);
            std::printf("%4dx%-5d %8d | %10.0f %9.2f | %10.0f %9.2f | %9.2f %11.3f\n", size[0], size[1], quality,
                        vp8.bytesPerFrame, vp8.psnr, h263.bytesPerFrame, h263.psnr, vp8.psnr - h263.psnr,
                        h263.bytesPerFrame > 0 ? vp8.bytesPerFrame / h263.bytesPerFrame : 0.0);
        }
    }
    for (const char* name : {"in.bgr", "out.h263", "out.bgr"}) unlink((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
    return 0;
}

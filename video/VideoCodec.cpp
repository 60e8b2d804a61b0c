#include "video/VideoCodec.h"

#include "video/CodecDriver.h"
#include "video/DriverMessages.h"

namespace {
constexpr int kOutputBitsPerPixel = 24;
constexpr int kTopDownOutputBitsPerPixel = 32;

DriverParam AsParam(const void* address) { return reinterpret_cast<DriverParam>(address); }
}  // namespace

VideoCodec::VideoCodec() {
    CodecDriver& driver = CodecDriver::Instance();
    driver.AddUser();
    compressId_ = driver.Open(kIcModeCompress);
    decompressId_ = driver.Open(kIcModeDecompress);
}

VideoCodec::~VideoCodec() {
    CodecDriver& driver = CodecDriver::Instance();
    driver.Send(compressId_, kDrvClose);
    driver.Send(decompressId_, kDrvClose);
    driver.RemoveUser();
}

int VideoCodec::BeginCompress(const DibBuffer& input) {
    frameCounter_.store(0);
    keyFramePending_.store(0);
    if (input.IsEmpty()) return 1;
    BitmapInfoHeader* in = input.Header();
    compressOutput_.Create(kOutputBitsPerPixel, in->biWidth, in->biHeight);
    if (compressOutput_.IsEmpty()) return 1;
    CodecDriver& driver = CodecDriver::Instance();
    driver.Send(compressId_, kIcmCompressGetFormat, AsParam(in), AsParam(compressOutput_.Header()));
    driver.Send(compressId_, kIcmCompressBegin, AsParam(in), AsParam(compressOutput_.Header()));
    return 1;
}

BlockHandle VideoCodec::Compress(const DibBuffer& input, int keyFrameRequest, std::int32_t quality) {
    if (input.IsEmpty() || compressOutput_.IsEmpty()) return 0;
    // The first frame of a stream, and the first after a frame the peer
    // never got, must be a key frame so the peer's decoder can start there.
    const int pending = keyFramePending_.exchange(0);
    const std::int32_t frameNumber = frameCounter_.fetch_add(1);
    const bool keyFrame = keyFrameRequest || pending || frameNumber == 0;

    IcCompress request{};
    request.dwFlags = keyFrame ? kIcCompressKeyFrame : 0;
    request.lpbiOutput = compressOutput_.Header();
    request.lpOutput = compressOutput_.Pixels();
    request.lpbiInput = input.Header();
    request.lpInput = input.Pixels();
    request.lpckid = &scratchCkid_;
    request.lpdwFlags = &scratchFlags_;
    request.lFrameNum = frameNumber;
    request.dwFrameSize = 0;
    request.dwQuality = static_cast<std::uint32_t>(quality);
    DriverResult result = CodecDriver::Instance().Send(compressId_, kIcmCompress, AsParam(&request), sizeof request);
    if (result != kIcErrOk) {
        keyFramePending_.store(1);
        return 0;
    }
    return compressOutput_.Handle();
}

int VideoCodec::EndCompress() {
    CodecDriver::Instance().Send(compressId_, kIcmCompressEnd);
    compressOutput_.Free();
    return 1;
}

int VideoCodec::BeginDecompress(DibBuffer& input, int outputBitsPerPixel) {
    if (input.IsEmpty()) return 1;
    BitmapInfoHeader* in = input.Header();
    in->biCompression = kFourccKxvc;
    if (outputBitsPerPixel == kTopDownOutputBitsPerPixel && BeginTopDownDecompress(*in)) return 1;
    decompressOutput_.Create(kOutputBitsPerPixel, in->biWidth, in->biHeight);
    if (decompressOutput_.IsEmpty()) return 1;
    CodecDriver& driver = CodecDriver::Instance();
    driver.Send(decompressId_, kIcmDecompressGetFormat, AsParam(in), AsParam(decompressOutput_.Header()));
    driver.Send(decompressId_, kIcmDecompressBegin, AsParam(in), AsParam(decompressOutput_.Header()));
    return 1;
}

// The driver offers 24-bit rows; 32-bit ones are asked for by beginning
// with them, and a driver that cannot write them refuses the begin.
bool VideoCodec::BeginTopDownDecompress(BitmapInfoHeader& input) {
    if (!decompressOutput_.Create(kTopDownOutputBitsPerPixel, input.biWidth, input.biHeight)) return false;
    decompressOutput_.Header()->biHeight = -input.biHeight;
    const DriverResult begun = CodecDriver::Instance().Send(decompressId_, kIcmDecompressBegin, AsParam(&input),
                                                            AsParam(decompressOutput_.Header()));
    if (begun == kIcErrOk) return true;
    decompressOutput_.Free();
    return false;
}

BlockHandle VideoCodec::Decompress(const DibBuffer& input) {
    if (input.IsEmpty() || decompressOutput_.IsEmpty()) return 0;
    // The driver reads biSizeImage bytes; a count beyond the block is refused.
    if (std::int64_t(input.Header()->biSizeImage) > input.PixelCapacity()) return 0;
    IcDecompress request{};
    request.dwFlags = 0;
    request.lpbiInput = input.Header();
    request.lpInput = input.Pixels();
    request.lpbiOutput = decompressOutput_.Header();
    request.lpOutput = decompressOutput_.Pixels();
    request.ckid = 0;
    DriverResult result =
        CodecDriver::Instance().Send(decompressId_, kIcmDecompress, AsParam(&request), sizeof request);
    return result == kIcErrOk ? decompressOutput_.Handle() : 0;
}

int VideoCodec::EndDecompress() {
    CodecDriver::Instance().Send(decompressId_, kIcmDecompressEnd);
    decompressOutput_.Free();
    return 1;
}

#include "video/kxvc/CodecInstance.h"

#include <cstdlib>

#include "video/kxvc/PictureConverter.h"

namespace kxvc {

namespace {

constexpr int kBitsPerPixel = 24;

using Guard = std::lock_guard<std::mutex>;

// Compressed frames and decoded pictures share one header shape: 24 bits,
// the stream's size, bottom-up.
void WriteHeader(BitmapInfoHeader& header, int width, int height, std::uint32_t compression, std::uint32_t sizeImage) {
    header = BitmapInfoHeader{};
    header.biSize = sizeof(BitmapInfoHeader);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = kBitsPerPixel;
    header.biCompression = compression;
    header.biSizeImage = sizeImage;
}

// Room the program gives a compressed frame: 3 bytes per pixel.
std::size_t CompressedCapacity(int width, int height) { return std::size_t(3) * width * height; }

// The decoded picture in the format the driver offers: 24 bits, bottom-up.
std::uint32_t DecodedSize(int width, int height) { return std::uint32_t(DibStride(width, kBitsPerPixel) * height); }

bool IsCompressedFormat(const BitmapInfoHeader& format) {
    return format.biCompression == kFourccKxvc && format.biWidth > 0 && format.biHeight > 0 &&
           format.biWidth <= PictureConverter::kMaxSide && format.biHeight <= PictureConverter::kMaxSide;
}

bool HasSize(const BitmapInfoHeader& header, int width, int height) {
    return header.biWidth == width && header.biHeight == height && header.biBitCount == kBitsPerPixel;
}

}  // namespace

DriverResult CodecInstance::CompressGetFormat(const BitmapInfoHeader* input, BitmapInfoHeader* output) {
    if (!input) return kIcErrBadParam;
    if (!output) return DriverResult(sizeof(BitmapInfoHeader));  // the size of the format asked for
    if (!PictureConverter::AcceptsInput(*input)) return kIcErrBadFormat;
    const int width = input->biWidth, height = std::abs(input->biHeight);
    WriteHeader(*output, width, height, kFourccKxvc, std::uint32_t(CompressedCapacity(width, height)));
    return kIcErrOk;
}

DriverResult CodecInstance::CompressBegin(const BitmapInfoHeader* input, const BitmapInfoHeader* output) {
    Guard guard(lock_);
    encoder_.End();
    if (!input || !output) return kIcErrBadParam;
    if (!PictureConverter::AcceptsInput(*input)) return kIcErrBadFormat;
    const int width = input->biWidth, height = std::abs(input->biHeight);
    if (!HasSize(*output, width, height)) return kIcErrBadFormat;
    if (!encoder_.Begin(width, height)) return kIcErrMemory;
    compressInput_ = *input;
    return kIcErrOk;
}

DriverResult CodecInstance::Compress(const IcCompress* request, DriverParam requestSize) {
    if (!request || requestSize < DriverParam(sizeof(IcCompress))) return kIcErrBadParam;
    if (!request->lpbiInput || !request->lpInput || !request->lpbiOutput || !request->lpOutput) return kIcErrBadParam;
    Guard guard(lock_);
    if (!encoder_.IsBegun()) return kIcErrError;
    // A frame must match the format compression began with: the output room
    // and the picture were sized for it.
    const BitmapInfoHeader& input = *request->lpbiInput;
    const int width = compressInput_.biWidth, height = std::abs(compressInput_.biHeight);
    if (input.biWidth != compressInput_.biWidth || input.biHeight != compressInput_.biHeight ||
        input.biBitCount != compressInput_.biBitCount || input.biCompression != compressInput_.biCompression ||
        !HasSize(*request->lpbiOutput, width, height)) {
        return kIcErrBadFormat;
    }
    if (!PictureConverter::ToI420(input, static_cast<const std::uint8_t*>(request->lpInput), encoder_.Picture())) {
        return kIcErrBadFormat;
    }
    std::size_t size = 0;
    int isKeyFrame = 0;
    if (!encoder_.Encode(request->dwQuality, request->dwFlags & kIcCompressKeyFrame,
                         static_cast<std::uint8_t*>(request->lpOutput), CompressedCapacity(width, height), size,
                         isKeyFrame)) {
        return kIcErrError;
    }
    request->lpbiOutput->biSizeImage = std::uint32_t(size);
    if (request->lpdwFlags) *request->lpdwFlags = isKeyFrame ? kAviIfKeyFrame : 0;
    return kIcErrOk;
}

DriverResult CodecInstance::CompressEnd() {
    Guard guard(lock_);
    encoder_.End();
    return kIcErrOk;
}

DriverResult CodecInstance::DecompressGetFormat(const BitmapInfoHeader* input, BitmapInfoHeader* output) {
    if (!input) return kIcErrBadParam;
    if (!output) return DriverResult(sizeof(BitmapInfoHeader));
    if (!IsCompressedFormat(*input)) return kIcErrBadFormat;
    WriteHeader(*output, input->biWidth, input->biHeight, kBiRgb, DecodedSize(input->biWidth, input->biHeight));
    return kIcErrOk;
}

DriverResult CodecInstance::DecompressBegin(const BitmapInfoHeader* input, const BitmapInfoHeader* output) {
    Guard guard(lock_);
    decoder_.End();
    if (!input || !output) return kIcErrBadParam;
    if (!IsCompressedFormat(*input) || !PictureConverter::AcceptsOutput(*output, input->biWidth, input->biHeight))
        return kIcErrBadFormat;
    if (!decoder_.Begin(input->biWidth, input->biHeight)) return kIcErrMemory;
    decompressOutput_ = *output;
    return kIcErrOk;
}

DriverResult CodecInstance::Decompress(const IcDecompress* request, DriverParam requestSize) {
    if (!request || requestSize < DriverParam(sizeof(IcDecompress))) return kIcErrBadParam;
    if (!request->lpbiInput || !request->lpInput || !request->lpbiOutput || !request->lpOutput) return kIcErrBadParam;
    Guard guard(lock_);
    if (!decoder_.IsBegun()) return kIcErrError;
    // The output must be the one decompression began with: its room was
    // sized for those rows.
    BitmapInfoHeader& output = *request->lpbiOutput;
    if (output.biWidth != decompressOutput_.biWidth || output.biHeight != decompressOutput_.biHeight ||
        output.biBitCount != decompressOutput_.biBitCount) {
        return kIcErrBadFormat;
    }
    const vpx_image_t* picture =
        decoder_.Decode(static_cast<const std::uint8_t*>(request->lpInput), request->lpbiInput->biSizeImage);
    if (!picture) return kIcErrError;
    PictureConverter::ToRows(*picture, output, static_cast<std::uint8_t*>(request->lpOutput));
    output.biSizeImage = std::uint32_t(DibStride(decoder_.Width(), output.biBitCount) * decoder_.Height());
    return kIcErrOk;
}

DriverResult CodecInstance::DecompressEnd() {
    Guard guard(lock_);
    decoder_.End();
    decompressOutput_ = BitmapInfoHeader{};
    return kIcErrOk;
}

}  // namespace kxvc

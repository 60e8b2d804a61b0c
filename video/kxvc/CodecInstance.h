#pragma once
// One open instance of the codec driver: its compress and decompress
// requests, each checked against the format the stream began with before
// any pixel is read or written. The compressed
// format is "KXVC": one VP8 frame per compressed frame, nothing around it.
// Decoded pictures go out as 24-bit bottom-up rows, the format the driver
// offers, or as 32-bit rows when decompression begins with such an output.

#include <mutex>

#include "video/DriverMessages.h"
#include "video/kxvc/Vp8Decoder.h"
#include "video/kxvc/Vp8Encoder.h"

namespace kxvc {

class CodecInstance {
  public:
    DriverResult CompressGetFormat(const BitmapInfoHeader* input, BitmapInfoHeader* output);
    DriverResult CompressBegin(const BitmapInfoHeader* input, const BitmapInfoHeader* output);
    DriverResult Compress(const IcCompress* request, DriverParam requestSize);
    DriverResult CompressEnd();

    DriverResult DecompressGetFormat(const BitmapInfoHeader* input, BitmapInfoHeader* output);
    DriverResult DecompressBegin(const BitmapInfoHeader* input, const BitmapInfoHeader* output);
    DriverResult Decompress(const IcDecompress* request, DriverParam requestSize);
    DriverResult DecompressEnd();

  private:
    // The program codes one instance from one thread at a time; the lock
    // makes that a guarantee for every caller.
    std::mutex lock_;
    Vp8Encoder encoder_;                // guarded by lock_
    BitmapInfoHeader compressInput_{};  // guarded by lock_: the format the stream began with
    Vp8Decoder decoder_;                // guarded by lock_
    BitmapInfoHeader decompressOutput_{};  // guarded by lock_: the output format decompression began with
};

}  // namespace kxvc

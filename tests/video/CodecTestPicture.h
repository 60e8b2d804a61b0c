#pragma once
// A detailed, moving, deterministic test picture for the codec tests and the
// codec benchmark (fine stripes, a zone plate, sharp moving shapes, a
// panning texture), the camera formats made from it, and luma PSNR.

#include <cstdint>
#include <vector>

#include "video/DibBuffer.h"

namespace codec_test {

// Frame number frame at width x height as top-down rows of blue, green, red.
std::vector<std::uint8_t> PictureBgr(int width, int height, int frame);

// The camera formats a codec must accept.
enum class CameraFormat { kRgb24, kRgb16, kI420, kYv12, kYvu9 };
const char* FormatName(CameraFormat format);

// Creates buffer as a packed bitmap of that format holding picture (top-down
// BGR rows); its header is what a camera would deliver. 1 on success.
int MakeCameraFrame(DibBuffer& buffer, CameraFormat format, int width, int height,
                    const std::vector<std::uint8_t>& picture);

// Luma PSNR in dB (BT.601 luma of both, the usual measure of video coding
// loss; colour PSNR would mostly measure the 2 x 2 chroma subsampling every
// format shares) of a bottom-up 24-bit bitmap against top-down BGR rows.
double Psnr(const DibBuffer& decoded, const std::vector<std::uint8_t>& picture);
// Luma PSNR in dB of two top-down BGR pictures of the same size.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace codec_test

#pragma once
// Luma PSNR of two pictures of blue-green-red pixels, in dB: the usual
// measure of video coding loss (BT.601 luma of both, unrounded). Colour PSNR
// would mostly measure the 2 x 2 chroma subsampling every coder does.
// Identical pictures give 99.

#include <cstddef>

namespace testing_support {

double LumaPsnr(const unsigned char* a, const unsigned char* b, std::size_t pixels);

}  // namespace testing_support

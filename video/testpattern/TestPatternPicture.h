#pragma once
// The built-in camera's picture: a moving, detailed picture that depends
// only on the frame number and the size, so two runs give the same frames.
// It carries the frame number twice: as digits (for people) and as a code
// of big black and white blocks that survives lossy compression (for
// latency measurements), which ReadCounter reads back from any 24- or
// 32-bit bottom-up picture, decoded or not.
//
// The code: two rows of eight 16 x 16 blocks in the top-left corner hold
// the low 16 bits of the frame number, most significant bit first, white
// for 1; a ninth column holds a white block over a black one as a marker.
// Pictures narrower than 144 or lower than 32 pixels carry no code.

#include <cstdint>

#include "video/BitmapInfo.h"

class TestPatternPicture {
  public:
    static constexpr int kMaxWidth = 352;
    static constexpr int kMaxHeight = 288;
    static constexpr int kCodeBlock = 16;   // pixels
    static constexpr int kCodeColumns = 9;  // eight bits and the marker
    static constexpr int kCodeRows = 2;

    // Draws frame number into width x height pixels of 24-bit blue-green-red
    // rows stored bottom-up, each stride bytes long.
    static void Draw(std::uint32_t frameNumber, int width, int height, unsigned char* pixels, int stride);
    // 1 and the low 16 bits of the frame number when the picture carries a
    // readable code, else 0.
    static int ReadCounter(const BitmapInfoHeader& header, const unsigned char* pixels, std::uint16_t& counter);
};

#pragma once
// The built-in camera's picture: a moving, detailed picture that depends
// only on the frame number and the size, so two runs give the same frames.
// It carries the frame number and the time it was captured (milliseconds
// of the system's real-time clock, modulo 2^16), each twice: as digits
// along the bottom (for people) and as a code of big black and white
// blocks that survives lossy compression (for delay measurements), which
// ReadCode reads back from any 24- or 32-bit bottom-up picture, decoded or
// not. Video/README.md gives the layout.
//
// The code, 16 x 16 blocks in the top-left corner, white for 1: columns
// 0-3 of rows 0-3 hold the low 16 bits of the frame number, columns 5-8
// the capture time, each row by row, most significant bit first; column 4
// is the marker, white, black, white, black from the top. Pictures
// narrower than 144 or lower than 64 pixels carry no code.

#include <cstdint>

#include "video/BitmapInfo.h"

class TestPatternPicture {
  public:
    static constexpr int kMaxWidth = 352;
    static constexpr int kMaxHeight = 288;
    static constexpr int kCodeBlock = 16;   // pixels
    static constexpr int kCodeColumns = 9;  // four of the counter, the marker, four of the clock
    static constexpr int kCodeRows = 4;

    // Draws frame number and capture time into width x height pixels of
    // 24-bit blue-green-red rows stored bottom-up, each stride bytes long.
    static void Draw(std::uint32_t frameNumber, int width, int height, unsigned char* pixels, int stride,
                     std::uint16_t clockMs = 0);
    // 1, the low 16 bits of the frame number and the capture time when the
    // picture carries a readable code, else 0.
    static int ReadCode(const BitmapInfoHeader& header, const unsigned char* pixels, std::uint16_t& counter,
                        std::uint16_t& clockMs);
    static int ReadCounter(const BitmapInfoHeader& header, const unsigned char* pixels, std::uint16_t& counter) {
        std::uint16_t clockMs = 0;
        return ReadCode(header, pixels, counter, clockMs);
    }
    // Milliseconds of the real-time clock now, modulo 2^16: the capture time.
    static std::uint16_t ClockNow();
    // Milliseconds from `from` to `to` on that clock (the shorter way forward).
    static int ClockSpan(std::uint16_t from, std::uint16_t to) { return std::uint16_t(to - from); }
};

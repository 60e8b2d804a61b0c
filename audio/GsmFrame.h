#pragma once
// One 20 ms frame of GSM 06.10 full-rate speech, as it sits in the voice
// format's 65-byte blocks (the Microsoft wave layout): a block is one
// little-endian bit stream of two 260-bit frames, the first in bits 0..259.
// A frame holds the eight reflection coefficients (LARc, 6+6+5+5+4+4+3+3
// bits), then four 5 ms subframes of 56 bits each: the long-term lag Nc (7),
// its gain bc (2), the grid Mc (2), the block amplitude xmaxc (6) and
// thirteen 3-bit pulses.
//
// Frames are taken out of blocks and put back whole, so a stream can lose,
// repeat or skip single frames without decoding; the amplitude and the
// long-term gain are reachable for muting.

#include <array>

class GsmFrame {
  public:
    static constexpr int kMs = 20;
    static constexpr int kSubframes = 4;
    static constexpr int kMaxAmplitude = 63;  // xmaxc; 8 steps double the amplitude
    static constexpr int kMaxLtpGain = 3;     // bc: 0.1, 0.35, 0.65, 1.0

    // Frame `which` (0 or 1) of a 65-byte block.
    static GsmFrame FromBlock(const unsigned char* block, int which);
    static void ToBlock(const GsmFrame& first, const GsmFrame& second, unsigned char* block);

    int Amplitude(int subframe) const;
    void SetAmplitude(int subframe, int xmaxc);
    int LtpGain(int subframe) const;
    void SetLtpGain(int subframe, int bc);
    // The largest block amplitude of the four subframes: how loud the frame is.
    int Loudness() const;

    bool operator==(const GsmFrame& other) const { return bits_ == other.bits_; }

  private:
    static constexpr int kBits = 260;
    unsigned Field(int at, int width) const;
    void SetField(int at, int width, unsigned value);

    std::array<unsigned char, (kBits + 7) / 8> bits_{};  // frame bit i is bit i % 8 of byte i / 8
};

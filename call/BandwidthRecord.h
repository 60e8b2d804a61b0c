#pragma once
// The 44-byte payload of the Bandwidth control message: eleven signed 32-bit
// little-endian words. The receiver uses only the video budget; the rest is
// informational.
//
//   0 capture ready   4 capture width   8 capture height   12 compression "KXVC"
//  16 word 4 (1)     20 word 5 (0)     24 total budget    28 video budget
//  32 voice budget   36 picture width  40 picture height
// Budgets are bytes per second.

#include <cstddef>
#include <cstdint>

struct BandwidthRecord {
    static constexpr std::size_t kSize = 44;
    static constexpr std::int32_t kVoiceBudget = 1980;

    std::int32_t captureReady = 0;
    std::int32_t captureWidth = 0;
    std::int32_t captureHeight = 0;
    std::int32_t compression = 0;
    std::int32_t word4 = 0;
    std::int32_t word5 = 0;
    std::int32_t totalBudget = 0;
    std::int32_t videoBudget = 0;
    std::int32_t voiceBudget = 0;
    std::int32_t pictureWidth = 0;
    std::int32_t pictureHeight = 0;

    // Budgets for a line speed in bits per second (division toward zero).
    void SetLineSpeed(int bitsPerSecond);

    void Encode(unsigned char* out) const;
    // Reads the first kSize bytes of in.
    static BandwidthRecord Decode(const unsigned char* in);
};

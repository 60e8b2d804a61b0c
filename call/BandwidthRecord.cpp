#include "call/BandwidthRecord.h"

#include "wire/PacketHeader.h"

namespace {
constexpr std::int32_t BandwidthRecord::*kWords[] = {
    &BandwidthRecord::captureReady, &BandwidthRecord::captureWidth,  &BandwidthRecord::captureHeight,
    &BandwidthRecord::compression,  &BandwidthRecord::word4,         &BandwidthRecord::word5,
    &BandwidthRecord::totalBudget,  &BandwidthRecord::videoBudget,   &BandwidthRecord::voiceBudget,
    &BandwidthRecord::pictureWidth, &BandwidthRecord::pictureHeight,
};
}  // namespace

void BandwidthRecord::SetLineSpeed(int bitsPerSecond) {
    voiceBudget = kVoiceBudget;
    totalBudget = (bitsPerSecond - 1000) / 8;
    videoBudget = totalBudget - kVoiceBudget;
}

void BandwidthRecord::Encode(unsigned char* out) const {
    for (auto word : kWords) {
        PutLe32(out, static_cast<std::uint32_t>(this->*word));
        out += 4;
    }
}

BandwidthRecord BandwidthRecord::Decode(const unsigned char* in) {
    BandwidthRecord record;
    for (auto word : kWords) {
        record.*word = static_cast<std::int32_t>(GetLe32(in));
        in += 4;
    }
    return record;
}

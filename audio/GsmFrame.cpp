#include "audio/GsmFrame.h"

#include <algorithm>

namespace {
constexpr int kLarBits = 36;
constexpr int kSubframeBits = 56;
constexpr int kLtpGainOffset = 7;     // behind Nc
constexpr int kAmplitudeOffset = 11;  // behind Nc, bc and Mc

bool BitOf(const unsigned char* bytes, int i) { return (bytes[i / 8] >> (i % 8)) & 1; }

void SetBitOf(unsigned char* bytes, int i, bool on) {
    unsigned char mask = static_cast<unsigned char>(1u << (i % 8));
    bytes[i / 8] = static_cast<unsigned char>(on ? (bytes[i / 8] | mask) : (bytes[i / 8] & ~mask));
}

int SubframeAt(int subframe) { return kLarBits + subframe * kSubframeBits; }
}  // namespace

GsmFrame GsmFrame::FromBlock(const unsigned char* block, int which) {
    GsmFrame frame;
    for (int i = 0; i < kBits; ++i) SetBitOf(frame.bits_.data(), i, BitOf(block, which * kBits + i));
    return frame;
}

void GsmFrame::ToBlock(const GsmFrame& first, const GsmFrame& second, unsigned char* block) {
    for (int i = 0; i < kBits; ++i) {
        SetBitOf(block, i, BitOf(first.bits_.data(), i));
        SetBitOf(block, kBits + i, BitOf(second.bits_.data(), i));
    }
}

unsigned GsmFrame::Field(int at, int width) const {
    unsigned value = 0;
    for (int b = 0; b < width; ++b) value |= unsigned(BitOf(bits_.data(), at + b)) << b;
    return value;
}

void GsmFrame::SetField(int at, int width, unsigned value) {
    for (int b = 0; b < width; ++b) SetBitOf(bits_.data(), at + b, (value >> b) & 1);
}

int GsmFrame::Amplitude(int subframe) const { return int(Field(SubframeAt(subframe) + kAmplitudeOffset, 6)); }

void GsmFrame::SetAmplitude(int subframe, int xmaxc) {
    SetField(SubframeAt(subframe) + kAmplitudeOffset, 6, unsigned(std::clamp(xmaxc, 0, kMaxAmplitude)));
}

int GsmFrame::LtpGain(int subframe) const { return int(Field(SubframeAt(subframe) + kLtpGainOffset, 2)); }

void GsmFrame::SetLtpGain(int subframe, int bc) {
    SetField(SubframeAt(subframe) + kLtpGainOffset, 2, unsigned(std::clamp(bc, 0, kMaxLtpGain)));
}

int GsmFrame::Loudness() const {
    int loudest = 0;
    for (int s = 0; s < kSubframes; ++s) loudest = std::max(loudest, Amplitude(s));
    return loudest;
}

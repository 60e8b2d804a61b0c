#include "wire/PacketHeader.h"

void PutLe32(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

std::uint32_t GetLe32(const unsigned char* in) {
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

void PacketHeader::Encode(unsigned char* out) const {
    PutLe32(out, length);
    PutLe32(out + 4, type);
    PutLe32(out + 8, stamp);
}

PacketHeader PacketHeader::Decode(const unsigned char* in) { return {GetLe32(in), GetLe32(in + 4), GetLe32(in + 8)}; }

#pragma once
// The wire format shared by every connection of a call. Each message is a
// 12-byte header of three unsigned 32-bit little-endian fields, then
// `length` payload bytes:
//
//   offset 0  length  payload bytes that follow (0 is allowed)
//   offset 4  type    one of the message types below
//   offset 8  stamp   control: 0; voice: sender's millisecond tick count;
//                     video format: 0; video frame: frame number 0..59
//
// There is no magic number, version or checksum. Texts are CP949 bytes
// without a terminating zero. A receiver ignores any type that is not meant
// for its connection.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kPacketHeaderSize = 12;

namespace msg {
// Control connection (TCP 6100).
constexpr std::uint32_t kHangUp = 0x1002;
constexpr std::uint32_t kCallRequest = 0x1003;  // auto-mode digit, then the caller's name
constexpr std::uint32_t kCallAccept = 0x1004;   // the callee's name
constexpr std::uint32_t kCallReject = 0x1005;   // the callee's name
constexpr std::uint32_t kVideoReady = 0x1006;
constexpr std::uint32_t kVideoStop = 0x1007;
constexpr std::uint32_t kVoiceReady = 0x1008;
constexpr std::uint32_t kVoiceStop = 0x1009;
constexpr std::uint32_t kBandwidth = 0x100A;  // BandwidthRecord, 44 bytes
constexpr std::uint32_t kPeerVideoOn = 0x100B;
constexpr std::uint32_t kPeerVideoOff = 0x100C;
constexpr std::uint32_t kPeerVoiceOn = 0x100D;
constexpr std::uint32_t kPeerVoiceOff = 0x100E;
// Video connections (TCP 6110).
constexpr std::uint32_t kVideoFormat = 0x100F;  // 16 bytes
constexpr std::uint32_t kVideoFrame = 0x1010;   // one compressed frame
// Voice datagrams (UDP 6120, 6121).
constexpr std::uint32_t kVoiceStart = 0x1015;
constexpr std::uint32_t kVoiceFrame = 0x1016;  // whole 65-byte GSM blocks
}  // namespace msg

// Ports of a call.
namespace port {
constexpr std::uint16_t kControl = 6100;
constexpr std::uint16_t kVideo = 6110;
constexpr std::uint16_t kVoice = 6120;  // + role: 6120 caller, 6121 callee
}  // namespace port

struct PacketHeader {
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t stamp = 0;

    void Encode(unsigned char* out) const;
    static PacketHeader Decode(const unsigned char* in);
};

// Little-endian 32-bit helpers for the payload records.
void PutLe32(unsigned char* out, std::uint32_t value);
std::uint32_t GetLe32(const unsigned char* in);

#pragma once
// Reassembles the messages of an incoming video connection from reads of
// any size. A message is the 12-byte header (length, type, stamp) and
// `length` payload bytes, kept together at the start of one 262,144-byte
// buffer: the header in its first 12 bytes, the payload from byte 12 on.
//
// The reader asks Room() where the next bytes go and how many it may read,
// reads at most that many there, and reports the count with Advance. Header
// bytes are kept across reads, so a header split over several reads is
// never lost. A header that announces a message larger than the buffer is
// reported as Oversized and nothing more is taken: the connection cannot be
// read any further.
//
// One reader thread uses an assembler; it is not shared.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "wire/PacketHeader.h"

class VideoMessageAssembler {
  public:
    static constexpr std::size_t kBufferSize = 262144;  // bytes, header included
    static constexpr std::size_t kMaxRead = 640000;     // bytes per read

    enum class Progress {
        Partial,    // more bytes are needed
        Whole,      // a whole message is in the buffer
        Oversized,  // the message cannot fit the buffer
    };

    struct Room {
        unsigned char* at;
        std::size_t count;  // 0 once the message is whole, or without a buffer
    };

    void Allocate();
    void Release();
    bool IsAllocated() const { return buffer_ != nullptr; }

    Room NextRoom();
    // Counts bytes just read into NextRoom().
    Progress Advance(std::size_t count);
    // Starts the next message; call after handling a whole one.
    void Restart() { received_ = 0; }

    // Valid while a whole message (or, after the header, a partial one) is held.
    PacketHeader Header() const { return PacketHeader::Decode(buffer_.get()); }
    const unsigned char* Payload() const { return buffer_.get() + kPacketHeaderSize; }
    std::uint32_t Received() const { return received_; }

  private:
    Progress State() const;
    std::size_t Total() const;  // 12 + length, once the header is complete

    std::unique_ptr<unsigned char[]> buffer_;
    std::uint32_t received_ = 0;  // bytes of the current message, header included
};

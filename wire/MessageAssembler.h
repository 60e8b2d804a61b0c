#pragma once
// Reassembles the messages of a stream connection from reads of any size. A
// message is the 12-byte header (length, type, stamp) and `length` payload
// bytes, kept together at the start of one buffer: the header in its first
// 12 bytes, the payload from byte 12 on. The buffer holds the longest
// payload the connection takes (a constructor argument) and the header.
//
// The reader asks NextRoom() where the next bytes go and how many it may
// read, reads at most that many there, and reports the count with Advance;
// or ReadFrom does that with a socket. Either way a read never goes past the
// end of the current message, and header bytes are kept across reads, so a
// header split over several reads is never lost. Bytes never wait in the
// socket while the reader waits for more of them: a reader that only takes
// whole messages can wait forever once a large segment, partly read, holds
// the socket's receive window shut.
//
// A header that announces a longer payload is reported as Oversized and
// nothing more is taken: the connection cannot be read any further.
//
// One reader thread uses an assembler; it is not shared. Restart it for each
// connection and after handling each whole message.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "wire/PacketHeader.h"

class AsyncSocket;

class MessageAssembler {
  public:
    static constexpr std::size_t kMaxRead = 640000;  // bytes per read

    enum class Progress {
        Partial,    // more bytes are needed
        Whole,      // a whole message is in the buffer
        Oversized,  // the message cannot fit the buffer
    };

    struct Room {
        unsigned char* at;
        std::size_t count;  // 0 once the message is whole, or without a buffer
    };

    // maxLength: the longest payload taken, in bytes.
    explicit MessageAssembler(std::size_t maxLength) : bufferSize_(kPacketHeaderSize + maxLength) {}

    void Allocate();
    void Release();
    bool IsAllocated() const { return buffer_ != nullptr; }

    Room NextRoom();
    // Counts bytes just read into NextRoom().
    Progress Advance(std::size_t count);
    // Reads what the socket has waiting, up to the end of the current
    // message: Partial when that ran out first (what arrived is kept).
    Progress ReadFrom(AsyncSocket& socket);
    // Starts the next message; call after handling a whole one.
    void Restart() { received_ = 0; }

    // Valid while a whole message (or, after the header, a partial one) is held.
    PacketHeader Header() const { return PacketHeader::Decode(buffer_.get()); }
    const unsigned char* Payload() const { return buffer_.get() + kPacketHeaderSize; }
    std::uint32_t Received() const { return received_; }

  private:
    Progress State() const;
    std::size_t Total() const;  // 12 + length, once the header is complete

    const std::size_t bufferSize_;  // bytes, header included
    std::unique_ptr<unsigned char[]> buffer_;
    std::uint32_t received_ = 0;  // bytes of the current message, header included
};

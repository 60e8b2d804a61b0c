#pragma once
// Takes the messages of a control connection off its stream as their bytes
// arrive: each read takes everything readable up to the end of the current
// message, and the bytes are kept here until the message is whole. A
// message is the 12-byte header (length, type, stamp) and `length` payload
// bytes, which land in the caller's PacketBuffer.
//
// Bytes never wait in the socket while the reader waits for more of them: a
// reader that only takes whole messages can wait forever once a large
// segment, partly read, holds the socket's receive window shut.
//
// One reader thread uses a reader, with the same PacketBuffer every time;
// Restart it for each connection.

#include <cstddef>
#include <cstdint>

#include "wire/PacketHeader.h"
#include "wire/StreamIo.h"

class AsyncSocket;
class PacketBuffer;

class MessageStreamReader {
  public:
    // capacity: the payload storage of the PacketBuffer, in bytes.
    explicit MessageStreamReader(std::size_t capacity) : capacity_(capacity) {}

    void Restart() { received_ = 0; }
    // Message: one whole message is in `into`. None: not yet (what has
    // arrived is kept). Oversized: the next message does not fit the
    // storage, and nothing more is taken from this connection.
    stream::ReadResult Read(AsyncSocket& socket, PacketBuffer& into);

  private:
    const std::size_t capacity_;
    unsigned char header_[kPacketHeaderSize] = {};
    std::size_t received_ = 0;  // bytes of the current message, header included
};

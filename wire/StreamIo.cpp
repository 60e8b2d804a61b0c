#include "wire/StreamIo.h"

#include "platform/AsyncSocket.h"
#include "wire/PacketBuffer.h"
#include "wire/PacketHeader.h"

namespace stream {

int SendAll(const SendFunction& send, const void* data, long count) {
    if (!data || count <= 0) return 0;
    const auto* next = static_cast<const unsigned char*>(data);
    long left = count;
    for (int call = 0; call < kMaxSendCalls && left > 0; ++call) {
        long sent = send(next, static_cast<std::size_t>(left));
        if (sent > 0) {
            next += sent;
            left -= sent;
        }
    }
    return left == 0 ? 1 : 0;
}

ReadResult ReadWholeMessage(AsyncSocket& socket, PacketBuffer& buffer, std::size_t capacity) {
    if (!socket.IsOpen()) return ReadResult::None;
    long readable = socket.ReadableBytes();
    if (readable < static_cast<long>(kPacketHeaderSize)) return ReadResult::None;
    unsigned char header[kPacketHeaderSize];
    if (socket.Receive(header, sizeof header, true) != static_cast<long>(sizeof header)) {
        return ReadResult::None;
    }
    PacketHeader peeked = PacketHeader::Decode(header);
    if (peeked.length > capacity) return ReadResult::Oversized;
    if (static_cast<unsigned long>(readable) < kPacketHeaderSize + peeked.length) {
        return ReadResult::None;
    }
    if (socket.Receive(header, sizeof header) != static_cast<long>(sizeof header)) {
        return ReadResult::None;
    }
    buffer.length = peeked.length;
    buffer.type = peeked.type;
    buffer.stamp = peeked.stamp;
    if (peeked.length > 0 && socket.Receive(buffer.payload, peeked.length) != static_cast<long>(peeked.length)) {
        return ReadResult::None;
    }
    return ReadResult::Message;
}

}  // namespace stream

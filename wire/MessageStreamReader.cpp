#include "wire/MessageStreamReader.h"

#include "platform/AsyncSocket.h"
#include "wire/PacketBuffer.h"

stream::ReadResult MessageStreamReader::Read(AsyncSocket& socket, PacketBuffer& into) {
    if (!socket.IsOpen()) return stream::ReadResult::None;
    while (received_ < kPacketHeaderSize) {
        long got = socket.Receive(header_ + received_, kPacketHeaderSize - received_);
        if (got <= 0) return stream::ReadResult::None;
        received_ += static_cast<std::size_t>(got);
    }
    PacketHeader header = PacketHeader::Decode(header_);
    if (header.length > capacity_) return stream::ReadResult::Oversized;
    const std::size_t total = kPacketHeaderSize + header.length;
    while (received_ < total) {
        long got = socket.Receive(into.payload + (received_ - kPacketHeaderSize), total - received_);
        if (got <= 0) return stream::ReadResult::None;
        received_ += static_cast<std::size_t>(got);
    }
    into.length = header.length;
    into.type = header.type;
    into.stamp = header.stamp;
    received_ = 0;
    return stream::ReadResult::Message;
}

#include "wire/MessageAssembler.h"

#include <algorithm>

#include "platform/AsyncSocket.h"

void MessageAssembler::Allocate() {
    if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(bufferSize_);
    received_ = 0;
}

void MessageAssembler::Release() {
    buffer_.reset();
    received_ = 0;
}

std::size_t MessageAssembler::Total() const {
    // 64-bit sum: a length near 2^32 must not wrap to a small total.
    return kPacketHeaderSize + std::size_t(Header().length);
}

MessageAssembler::Progress MessageAssembler::State() const {
    if (received_ < kPacketHeaderSize) return Progress::Partial;
    if (Total() > bufferSize_) return Progress::Oversized;
    return received_ == Total() ? Progress::Whole : Progress::Partial;
}

MessageAssembler::Room MessageAssembler::NextRoom() {
    if (!buffer_) return {nullptr, 0};
    unsigned char* at = buffer_.get() + received_;
    if (received_ < kPacketHeaderSize) return {at, kPacketHeaderSize - received_};
    if (State() != Progress::Partial) return {at, 0};
    return {at, std::min(Total() - received_, kMaxRead)};
}

MessageAssembler::Progress MessageAssembler::Advance(std::size_t count) {
    received_ += static_cast<std::uint32_t>(std::min(count, NextRoom().count));
    return State();
}

MessageAssembler::Progress MessageAssembler::ReadFrom(AsyncSocket& socket) {
    for (;;) {
        Room room = NextRoom();
        if (room.count == 0) return State();
        long got = socket.Receive(room.at, room.count);
        if (got <= 0) return State();  // nothing more is waiting
        Progress progress = Advance(std::size_t(got));
        if (progress != Progress::Partial) return progress;
    }
}

#include "video/VideoMessageAssembler.h"

#include <algorithm>

void VideoMessageAssembler::Allocate() {
    if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(kBufferSize);
    received_ = 0;
}

void VideoMessageAssembler::Release() {
    buffer_.reset();
    received_ = 0;
}

std::size_t VideoMessageAssembler::Total() const {
    // 64-bit sum: a length near 2^32 must not wrap to a small total.
    return kPacketHeaderSize + std::size_t(Header().length);
}

VideoMessageAssembler::Progress VideoMessageAssembler::State() const {
    if (received_ < kPacketHeaderSize) return Progress::Partial;
    if (Total() > kBufferSize) return Progress::Oversized;
    return received_ == Total() ? Progress::Whole : Progress::Partial;
}

VideoMessageAssembler::Room VideoMessageAssembler::NextRoom() {
    if (!buffer_) return {nullptr, 0};
    unsigned char* at = buffer_.get() + received_;
    if (received_ < kPacketHeaderSize) return {at, kPacketHeaderSize - received_};
    if (State() != Progress::Partial) return {at, 0};
    return {at, std::min(Total() - received_, kMaxRead)};
}

VideoMessageAssembler::Progress VideoMessageAssembler::Advance(std::size_t count) {
    received_ += static_cast<std::uint32_t>(std::min(count, NextRoom().count));
    return State();
}

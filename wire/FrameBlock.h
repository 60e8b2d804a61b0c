#pragma once
// One queued block of bytes: a private heap copy of a producer's buffer,
// owned by the block. When the copy cannot be allocated the block is still
// made, empty (no data, length 0), and its consumer sends nothing for it.

#include <cstdint>
#include <memory>

class FrameBlock {
  public:
    FrameBlock(const void* data, std::int32_t length);
    FrameBlock(const FrameBlock&) = delete;
    FrameBlock& operator=(const FrameBlock&) = delete;

    const unsigned char* Data() const { return data_.get(); }
    std::int32_t Length() const { return length_; }  // bytes in Data()

  private:
    std::unique_ptr<unsigned char[]> data_;
    std::int32_t length_ = 0;
};

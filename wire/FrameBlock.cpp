#include "wire/FrameBlock.h"

#include <cstring>
#include <new>

FrameBlock::FrameBlock(const void* data, std::int32_t length) {
    if (!data || length <= 0) return;
    data_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(length)]);
    if (!data_) return;
    std::memcpy(data_.get(), data, static_cast<std::size_t>(length));
    length_ = length;
}

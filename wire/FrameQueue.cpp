#include "wire/FrameQueue.h"

#include <algorithm>

FrameQueue::FrameQueue() = default;

FrameQueue::~FrameQueue() { Clear(); }

std::int32_t FrameQueue::Add(std::unique_ptr<FrameBlock> block) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::int32_t count = count_.load();
    if (count >= kCapacity) return -1;
    slots_[count] = block.release();
    count_.store(++count);
    dataEvent_.Set();
    return count;
}

std::int32_t FrameQueue::AddCopy(const void* data, std::int32_t length) {
    return Add(std::make_unique<FrameBlock>(data, length));
}

std::int32_t FrameQueue::AddPieces(const void* data, std::int32_t length, std::int32_t pieceSize) {
    if (!data || length <= 0 || pieceSize <= 0) return -1;
    if (length / pieceSize + count_.load() >= kCapacity) return -1;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::int32_t pieces = 0;
    for (std::int32_t offset = 0; offset < length; offset += pieceSize, ++pieces) {
        AddCopy(bytes + offset, std::min(pieceSize, length - offset));
    }
    return pieces - 1;
}

FrameBlock* FrameQueue::Get(std::int32_t index) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (index < 0 || index >= count_.load()) return nullptr;
    return slots_[index];
}

bool FrameQueue::RemoveAt(std::int32_t index) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::int32_t count = count_.load();
    if (index < 0 || index >= count) return false;
    delete slots_[index];
    // Shifting the trailing null down with the entries keeps the slot behind
    // the last entry null.
    for (std::int32_t j = index; j < count; ++j) slots_[j] = slots_[j + 1];
    slots_[count] = nullptr;
    count_.store(--count);
    if (count <= 0) emptyEvent_.Set();
    return true;
}

void FrameQueue::Clear() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    while (RemoveAt(0)) {
    }
    emptyEvent_.Set();
}

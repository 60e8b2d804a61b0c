#include "video/ChunkSender.h"

#include <algorithm>

#include "video/VideoPacing.h"
#include "wire/FrameQueue.h"

// The tick's bytes are gathered first and handed over in one piece: the
// connection then sends them as one segment, in this tick, instead of
// holding back the part after a piece boundary.
std::int32_t ChunkSender::Tick(std::int32_t chunkSize, const SendFunction& send) {
    tick_.clear();
    std::int32_t entries = 0, endOffset = headSent_;  // where this tick's bytes end
    for (std::int32_t skip = headSent_; std::int32_t(tick_.size()) < chunkSize; skip = 0) {
        FrameBlock* entry = queue_.Get(entries);
        if (!entry) break;
        // A piece whose copy failed has no bytes and is passed over.
        const std::int32_t length = entry->Data() ? entry->Length() : 0;
        const std::int32_t count = std::min(chunkSize - std::int32_t(tick_.size()), std::max(length - skip, 0));
        if (count > 0) tick_.insert(tick_.end(), entry->Data() + skip, entry->Data() + skip + count);
        endOffset = skip + count;
        if (endOffset < length) break;
        ++entries;
        endOffset = 0;
    }
    if (!tick_.empty() && !send(tick_.data(), std::int32_t(tick_.size()))) return 0;
    for (std::int32_t i = 0; i < entries; ++i) queue_.RemoveAt(0);
    headSent_ = endOffset;
    return std::int32_t(tick_.size());
}

std::int64_t ChunkSender::PendingBytes(std::int64_t limit) {
    std::int64_t pending = -std::int64_t(headSent_);
    for (std::int32_t index = 0; pending < limit; ++index) {
        FrameBlock* entry = queue_.Get(index);
        if (!entry) break;
        pending += entry->Length();
    }
    return std::max<std::int64_t>(pending, 0);
}

#pragma once
// The send discipline of the control connection, and the outcomes of
// reading it (MessageStreamReader).
//
// Bounded send: at most ten send calls for a byte range, no pause between
// them; a call that fails sends nothing and still counts.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace stream {

using SendFunction = std::function<long(const void* data, std::size_t count)>;

constexpr int kMaxSendCalls = 10;

// 1 when all count bytes went out within ten calls, else 0.
int SendAll(const SendFunction& send, const void* data, long count);

enum class ReadResult {
    None,       // no whole message yet
    Message,    // one message read into the buffer
    Oversized,  // the next message does not fit the storage
};

}  // namespace stream

#pragma once
// The send discipline of the control connection.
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

}  // namespace stream

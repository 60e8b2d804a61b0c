#pragma once
// The two disciplines of the control connection.
//
// Whole-message poll: a message is taken from the stream only when all of
// it can be read without waiting, so a header is never consumed without its
// payload. The readable count (FIONREAD) and a non-consuming peek of the
// header decide; a message still in transit stays queued for the next poll.
//
// Bounded send: at most ten send calls for a byte range, no pause between
// them; a call that fails sends nothing and still counts.

#include <cstddef>
#include <cstdint>
#include <functional>

class AsyncSocket;
class PacketBuffer;

namespace stream {

using SendFunction = std::function<long(const void* data, std::size_t count)>;

constexpr int kMaxSendCalls = 10;

// 1 when all count bytes went out within ten calls, else 0.
int SendAll(const SendFunction& send, const void* data, long count);

enum class ReadResult {
    None,       // no whole message yet; nothing consumed
    Message,    // one message read into the buffer
    Oversized,  // the next message does not fit the storage; nothing consumed
};

// Reads one whole message into buffer, whose payload storage holds capacity bytes.
ReadResult ReadWholeMessage(AsyncSocket& socket, PacketBuffer& buffer, std::size_t capacity);

}  // namespace stream

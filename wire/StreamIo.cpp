#include "wire/StreamIo.h"

namespace stream {

int SendAll(const SendFunction& send, const void* data, long count) {
    if (!data || count <= 0) return 0;
    const auto* next = static_cast<const unsigned char*>(data);
    long left = count;
    for (int call = 0; call < kMaxSendCalls && left > 0; ++call) {
        long sent = send(next, static_cast<std::size_t>(left));
        if (sent > 0) {
            next += sent;
            left -= sent;
        }
    }
    return left == 0 ? 1 : 0;
}

}  // namespace stream

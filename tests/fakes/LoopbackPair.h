#pragma once
// A TCP connection over 127.0.0.1 for stream tests: `accepted` is the
// program's side (an AsyncSocket), `peer` a raw descriptor the test writes
// and reads byte by byte.

#include <memory>

#include "platform/AsyncSocket.h"

namespace testing_support {

struct LoopbackPair {
    LoopbackPair();
    ~LoopbackPair();
    // Writes count bytes from the peer side; returns whether all went out.
    bool PeerWrite(const void* data, std::size_t count);
    // Reads exactly count bytes on the peer side (bounded wait).
    bool PeerRead(void* data, std::size_t count, int timeoutMs = 2000);

    AsyncSocket accepted;
    int peer = -1;
};

}  // namespace testing_support

#pragma once
// One message in memory: the header's three fields, a payload address and
// whether the payload storage belongs to this object. A receiving connection
// allocates its storage once, or wraps a message whose bytes lie elsewhere.

#include <cstdint>

#include "wire/PacketHeader.h"

class PacketBuffer {
  public:
    PacketBuffer() = default;
    ~PacketBuffer() { Release(); }
    PacketBuffer(const PacketBuffer&) = delete;
    PacketBuffer& operator=(const PacketBuffer&) = delete;

    // The header's fields, and the payload where it lies (not owned).
    void Wrap(const PacketHeader& header, const unsigned char* data);
    // size <= 0 does nothing; otherwise new storage of size bytes.
    void Allocate(int size);
    void Release();

    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t stamp = 0;
    unsigned char* payload = nullptr;
    int owns = 0;
};

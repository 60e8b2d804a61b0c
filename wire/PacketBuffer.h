#pragma once
// One message in memory: the header's three fields, a payload address and
// whether the payload storage belongs to this object. A receiving connection
// allocates its storage once; a sender wraps the caller's bytes.

#include <cstdint>

class PacketBuffer {
  public:
    PacketBuffer() = default;
    ~PacketBuffer() { Release(); }
    PacketBuffer(const PacketBuffer&) = delete;
    PacketBuffer& operator=(const PacketBuffer&) = delete;

    void Reset();
    void Wrap(const void* data, std::uint32_t count);
    // size <= 0 does nothing; otherwise new storage of size bytes.
    void Allocate(int size);
    void Release();

    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t stamp = 0;
    unsigned char* payload = nullptr;
    int owns = 0;
};

#include "wire/PacketBuffer.h"

void PacketBuffer::Reset() {
    length = type = stamp = 0;
    payload = nullptr;
    owns = 0;
}

void PacketBuffer::Wrap(const void* data, std::uint32_t count) {
    length = count;
    payload = static_cast<unsigned char*>(const_cast<void*>(data));
    type = stamp = 0;
    owns = 0;
}

void PacketBuffer::Allocate(int size) {
    if (size <= 0) return;
    Release();
    owns = 1;
    length = static_cast<std::uint32_t>(size);
    payload = new unsigned char[size];
}

void PacketBuffer::Release() {
    if (owns) delete[] payload;
    length = 0;
    payload = nullptr;
    owns = 0;
}

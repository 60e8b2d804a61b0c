#include "wire/PacketBuffer.h"

void PacketBuffer::Wrap(const PacketHeader& header, const unsigned char* data) {
    Release();
    length = header.length;
    type = header.type;
    stamp = header.stamp;
    payload = const_cast<unsigned char*>(data);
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

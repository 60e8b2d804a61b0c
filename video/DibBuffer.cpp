#include "video/DibBuffer.h"

#include <QFile>
#include <QString>
#include <cstring>

namespace {
constexpr std::size_t kBitmapFileHeaderSize = 14;  // "BM", size, reserved, offset
}

DibBuffer::DibBuffer(BlockHandle handle) { Attach(handle); }

DibBuffer::DibBuffer(const DibBuffer& other) { Attach(other.handle_); }

DibBuffer::~DibBuffer() {
    if (owns_) {
        Free();
    } else {
        Detach();
    }
}

int DibBuffer::Attach(BlockHandle handle) {
    Detach();
    handle_ = handle;
    if (!handle_) return 0;
    header_ = static_cast<BitmapInfoHeader*>(blockstore::Lock(handle_));
    if (!header_) {
        handle_ = 0;
        return 0;
    }
    if (header_->biBitCount <= 8) header_->biClrUsed = 1u << header_->biBitCount;
    return 1;
}

void DibBuffer::Detach() {
    if (handle_ && header_) blockstore::Unlock(handle_);
    handle_ = 0;
    header_ = nullptr;
}

int DibBuffer::Create(int bitsPerPixel, int width, int height) {
    if (bitsPerPixel <= 0 || width <= 0 || height <= 0) return 0;
    std::size_t pixelBytes = std::size_t((bitsPerPixel + 7) / 8) * width * height;
    BlockHandle block = blockstore::Alloc(pixelBytes + sizeof(BitmapInfoHeader));
    if (!block) return 0;
    auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(block));
    std::memset(header, 0, sizeof *header);
    header->biSize = sizeof(BitmapInfoHeader);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<std::uint16_t>(bitsPerPixel);
    header->biCompression = kBiRgb;
    header->biSizeImage = static_cast<std::uint32_t>(bitsPerPixel / 8 * width * height);
    blockstore::Unlock(block);
    return Attach(block);
}

int DibBuffer::LoadResourceBitmap(std::uint16_t id) {
    QFile file(QString(":/bitmaps/%1.bmp").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QByteArray bytes = file.readAll();
    if (bytes.size() <= static_cast<int>(kBitmapFileHeaderSize + sizeof(BitmapInfoHeader)) ||
        !bytes.startsWith("BM")) {
        return 0;
    }
    std::size_t size = bytes.size() - kBitmapFileHeaderSize;
    BlockHandle block = blockstore::Alloc(size, true);
    if (!block) return 0;
    void* address = blockstore::Lock(block);
    std::memcpy(address, bytes.constData() + kBitmapFileHeaderSize, size);
    blockstore::Unlock(block);
    if (owns_) Free();
    Attach(block);
    owns_ = 1;
    return 1;
}

void DibBuffer::Free() {
    if (header_) blockstore::Unlock(handle_);
    if (handle_) blockstore::Free(handle_);
    handle_ = 0;
    header_ = nullptr;
}

unsigned char* DibBuffer::Pixels() const {
    if (!header_) return nullptr;
    return reinterpret_cast<unsigned char*>(header_) + header_->biSize + 4 * header_->biClrUsed;
}

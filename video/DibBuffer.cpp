#include "video/DibBuffer.h"

#include <QFile>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <libyuv.h>

#include "video/DibPainter.h"

namespace {
constexpr std::size_t kBitmapFileHeaderSize = 14;  // "BM", size, reserved, offset
// biSizeImage is a 32-bit field; larger requests (a peer announcing an absurd
// size) fail instead of wrapping around.
constexpr std::int64_t kMaxImageBytes = 0x7fffffff;
}  // namespace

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
    if (bitsPerPixel <= 8 || width <= 0 || height <= 0) return 0;
    const std::int64_t imageBytes = DibStride(width, bitsPerPixel) * height;
    if (imageBytes > kMaxImageBytes) return 0;
    BlockHandle block = blockstore::Alloc(std::size_t(imageBytes) + sizeof(BitmapInfoHeader));
    if (!block) return 0;
    auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(block));
    std::memset(header, 0, sizeof *header);
    header->biSize = sizeof(BitmapInfoHeader);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<std::uint16_t>(bitsPerPixel);
    header->biCompression = kBiRgb;
    header->biSizeImage = static_cast<std::uint32_t>(imageBytes);
    blockstore::Unlock(block);
    return Attach(block);
}

int DibBuffer::LoadResourceBitmap(std::uint16_t id) {
    QFile file(QString(":/bitmaps/%1.bmp").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QByteArray bytes = file.readAll();
    if (bytes.size() <= static_cast<int>(kBitmapFileHeaderSize + sizeof(BitmapInfoHeader)) || !bytes.startsWith("BM")) {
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

std::int64_t DibBuffer::PixelCapacity() const {
    if (IsEmpty()) return 0;
    const std::int64_t offset = Pixels() - reinterpret_cast<unsigned char*>(header_);
    return std::int64_t(blockstore::Size(handle_)) - offset;
}

int DibBuffer::DrawDib(QPainter& painter, const DibRect& destination, const DibRect& source, int halftone) const {
    if (IsEmpty()) return 0;
    const int flags = DibPainter::DrawDibFlags(halftone, painter.device()->depth());
    const QRect unscaled(destination.left, destination.top, source.Width(), source.Height());
    const QRect from(source.left, source.top, source.Width(), source.Height());
    return DibPainter::Draw(painter, *header_, Pixels(), PixelCapacity(), unscaled, from, flags);
}

void DibBuffer::StretchDIBits(QPainter& painter, const DibRect& destination, const DibRect& source, int flip) const {
    if (IsEmpty()) return;
    // Without flip the source rows are stored-row numbers, counted from the
    // bottom of a bottom-up bitmap; the painter takes top-down picture rows.
    const int height = header_->biHeight;
    const int top = (flip || height < 0) ? source.top : height - source.bottom;
    const QRect from(source.left, top, source.Width(), source.Height());
    const QRect to(destination.left, destination.top, destination.Width(), destination.Height());
    DibPainter::Draw(painter, *header_, Pixels(), PixelCapacity(), to, from, 0);
}

void DibBuffer::DrawNinePartFrame(QPainter& painter, const DibRect& destination, const DibRect& source) const {
    constexpr int kCorner = 20;
    // Column and row edges of the 3 x 3 grid: outer edge, 20 in, 20 in from the far edge, far edge.
    auto cuts = [](int from, int to) { return std::array<int, 4>{from, from + kCorner, to - kCorner, to}; };
    const auto dx = cuts(destination.left, destination.right), dy = cuts(destination.top, destination.bottom);
    const auto sx = cuts(source.left, source.right), sy = cuts(source.top, source.bottom);
    // Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
    static constexpr std::array<std::array<int, 2>, 8> kPieces{
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}};
    for (const auto& [column, row] : kPieces) {
        const DibRect to{dx[column], dy[row], dx[column + 1], dy[row + 1]};
        const DibRect from{sx[column], sy[row], sx[column + 1], sy[row + 1]};
        if (to.Width() > 0 && to.Height() > 0 && from.Width() > 0 && from.Height() > 0)
            StretchDIBits(painter, to, from, 1);
    }
}

int DibBuffer::CopyAsBottomUp24(DibBuffer& copy) const {
    if (IsEmpty() || header_->biCompression != kBiRgb || header_->biBitCount != 32) return 0;
    const int width = header_->biWidth;
    const int height = std::abs(header_->biHeight);
    const std::int64_t stride = DibStride(width, 32);
    if (width <= 0 || height <= 0 || stride * height > PixelCapacity()) return 0;
    if (!copy.Create(24, width, height)) return 0;
    copy.Header()->biSizeImage = std::uint32_t(3 * std::int64_t(width) * height);
    const int copyStride = int(DibStride(width, 24));
    // The rows' padding goes into the file too: no stale heap bytes there.
    std::memset(copy.Pixels(), 0, std::size_t(copyStride) * std::size_t(height));
    // libyuv reads the source rows in reverse for a negative height: a
    // top-down source comes out bottom-up.
    const int rows = header_->biHeight < 0 ? -height : height;
    libyuv::ARGBToRGB24(Pixels(), int(stride), copy.Pixels(), copyStride, width, rows);
    return 1;
}

int DibBuffer::SaveToFile(const std::string& name) const {
    if (!header_) return 0;
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return 0;
    const std::uint32_t bitsOffset = kBitmapFileHeaderSize + header_->biSize + 4 * header_->biClrUsed;
    const std::uint32_t bodySize = bitsOffset - kBitmapFileHeaderSize + header_->biSizeImage;
    unsigned char fileHeader[kBitmapFileHeaderSize] = {'B', 'M'};
    auto putLe32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) fileHeader[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    putLe32(2, kBitmapFileHeaderSize + bodySize);
    putLe32(10, bitsOffset);
    // Write errors are not looked at: the file is closed in every case.
    std::fwrite(fileHeader, 1, sizeof fileHeader, file);
    std::fwrite(header_, 1, std::min<std::size_t>(bodySize, blockstore::Size(handle_)), file);
    std::fclose(file);
    return 1;
}

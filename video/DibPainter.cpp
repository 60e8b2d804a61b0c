#include "video/DibPainter.h"

#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "video/ScratchImages.h"

namespace {

QImage::Format FormatOf(const BitmapInfoHeader& header) {
    if (header.biCompression != kBiRgb) return QImage::Format_Invalid;
    switch (header.biBitCount) {
        case 1:
            return QImage::Format_Mono;
        case 8:
            return QImage::Format_Indexed8;
        case 16:
            return QImage::Format_RGB555;
        case 24:
            return QImage::Format_BGR888;
        case 32:
            return QImage::Format_RGB32;
        default:
            return QImage::Format_Invalid;
    }
}

// The colour table entries (blue, green, red, 0) follow the header.
QList<QRgb> ColourTable(const BitmapInfoHeader& header) {
    const auto* entry = reinterpret_cast<const unsigned char*>(&header) + header.biSize;
    QList<QRgb> table;
    table.reserve(int(header.biClrUsed));
    for (std::uint32_t i = 0; i < header.biClrUsed; ++i, entry += 4) table.append(qRgb(entry[2], entry[1], entry[0]));
    return table;
}

// One row of (blue, green, red) pixels as opaque 0xAARRGGBB words. On a
// little-endian machine four pixels are three 32-bit loads, which is about
// three times faster than taking the bytes one by one.
void BgrRowToRgb32(const unsigned char* from, QRgb* to, int width) {
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    int x = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (; x + 4 <= width; x += 4, from += 12) {
        std::uint32_t a, b, c;  // b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + 4, 4);
        std::memcpy(&c, from + 8, 4);
        to[x] = kOpaque | (a & 0xFFFFFFu);
        to[x + 1] = kOpaque | (a >> 24) | ((b & 0xFFFFu) << 8);
        to[x + 2] = kOpaque | (b >> 16) | ((c & 0xFFu) << 16);
        to[x + 3] = kOpaque | (c >> 8);
    }
#endif
    for (; x < width; ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
}

// Copies the source rectangle of 24-bit rows (blue, green, red) into a
// top-down 32-bit image kept for the next frames of the same size. Qt draws
// such an image with a plain row copy; a flipped painter or a 24-bit source
// takes its slow per-pixel transform path instead.
const QImage& TopDownRgb32(const unsigned char* pixels, std::int64_t stride, int height, bool bottomUp,
                           const QRect& source) {
    thread_local ScratchImages scratch;
    QImage& image = scratch.Rgb32(source.size());
    for (int y = 0; y < source.height(); ++y) {
        const int row = source.top() + y;
        const unsigned char* from = pixels + stride * (bottomUp ? height - 1 - row : row) + 3 * source.left();
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        BgrRowToRgb32(from, to, source.width());
    }
    return image;
}

}  // namespace

int DibPainter::DrawDibFlags(int halftone, int deviceBitsPerPixel) {
    return halftone && deviceBitsPerPixel <= 8 ? kDdfHalftone | kDdfBackgroundPal : 0;
}

int DibPainter::Draw(QPainter& painter, const BitmapInfoHeader& header, const unsigned char* pixels,
                     std::int64_t availableBytes, const QRect& destination, const QRect& source, int drawDibFlags) {
    QImage::Format format = FormatOf(header);
    const int width = header.biWidth;
    const int height = std::abs(header.biHeight);
    const std::int64_t stride = DibStride(width, header.biBitCount);
    if (format == QImage::Format_Invalid || width <= 0 || height <= 0 || stride * height > availableBytes) return 0;
    if (destination.isEmpty() || source.isEmpty()) return 0;

    const bool bottomUp = header.biHeight > 0;
    Qt::ImageConversionFlags conversion = (drawDibFlags & kDdfHalftone) ? Qt::DiffuseDither : Qt::AutoColor;
    const bool sourceInside = QRect(0, 0, width, height).contains(source);
    if (header.biBitCount == 24 && !(drawDibFlags & kDdfHalftone) && sourceInside) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QImage& image = TopDownRgb32(pixels, stride, height, bottomUp, source);
        // A shaped (masked) widget clips to a region, and Qt draws through a
        // region clip span by span, spread over its thread pool; each of the
        // region's rectangles alone is a plain row copy.
        const QRegion visible = painter.paintEngine() ? painter.paintEngine()->systemClip() : QRegion();
        if (visible.rectCount() > 1 && painter.deviceTransform().type() <= QTransform::TxTranslate) {
            const QTransform toLogical = painter.deviceTransform().inverted();
            for (const QRect& part : visible) {
                const QRect logical = toLogical.mapRect(part).intersected(destination);
                if (logical.isEmpty()) continue;
                painter.save();
                painter.setClipRect(logical, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
                painter.drawImage(destination, image);
                painter.restore();
            }
        } else {
            painter.drawImage(destination, image);
        }
        painter.restore();
        return 1;
    }

    // Read-only wrapper: QImage never writes to or copies these rows.
    QImage rows(pixels, width, height, qsizetype(stride), format);
    if (header.biBitCount <= 8) rows.setColorTable(ColourTable(header));

    QRect rowsSource = source;
    if (bottomUp) rowsSource.moveTop(height - 1 - source.bottom());  // QRect::bottom() is inclusive

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (bottomUp) {
        // Mirror the destination rows so the first stored row lands at the bottom.
        const qreal mirrorLine = destination.top() + destination.top() + destination.height();
        painter.setTransform(QTransform(1, 0, 0, -1, 0, mirrorLine), true);
    }
    painter.drawImage(destination, rows, rowsSource, conversion);
    painter.restore();
    return 1;
}

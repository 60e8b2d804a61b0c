#include "video/DibPainter.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QTransform>
#include <cstdlib>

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

    // Read-only wrapper: QImage never writes to or copies these rows.
    QImage rows(pixels, width, height, qsizetype(stride), format);
    if (header.biBitCount <= 8) rows.setColorTable(ColourTable(header));

    const bool bottomUp = header.biHeight > 0;
    QRect rowsSource = source;
    if (bottomUp) rowsSource.moveTop(height - 1 - source.bottom());  // QRect::bottom() is inclusive

    Qt::ImageConversionFlags conversion = (drawDibFlags & kDdfHalftone) ? Qt::DiffuseDither : Qt::AutoColor;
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

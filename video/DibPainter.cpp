#include "video/DibPainter.h"

#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <libyuv.h>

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

// libyuv's ARGB is blue, green, red, alpha in memory: Qt's RGB32 words.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 rows are written as libyuv's ARGB");

// Converts the source rectangle of 24-bit rows (blue, green, red) into a
// top-down 32-bit image kept for the next frames of the same size, in one
// vectorised pass (a bottom-up bitmap read with a negative stride). Qt
// draws such an image with a plain row copy; a flipped painter or a 24-bit
// source takes its slow per-pixel transform path instead.
const QImage& TopDownRgb32(const unsigned char* pixels, std::int64_t stride, int height, bool bottomUp,
                           const QRect& source) {
    thread_local ScratchImages scratch;
    QImage& image = scratch.Rgb32(source.size());
    const int firstRow = bottomUp ? height - 1 - source.top() : source.top();
    libyuv::RGB24ToARGB(pixels + stride * firstRow + 3 * source.left(), int(bottomUp ? -stride : stride),
                        image.bits(), int(image.bytesPerLine()), source.width(), source.height());
    return image;
}

// Draws the source rectangle of a top-down 32-bit image, which Qt copies row
// by row onto a screen of the same layout.
void DrawTopDownRgb32(QPainter& painter, const QRect& destination, const QImage& image, const QRect& source) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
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
            painter.drawImage(destination, image, source);
            painter.restore();
        }
    } else {
        painter.drawImage(destination, image, source);
    }
    painter.restore();
}

// The image a painter draws into, when unscaled rows may be written straight
// into its memory instead of through a converted copy and Qt's row copy:
// a raster painter on a 32-bit image nobody shares (the window's backing
// store), moved by whole pixels only, clipped by its device's region alone,
// and putting opaque pixels down as they are.
QImage* ImageToWriteInto(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Qt too copies a 32-bit row's fourth byte as it is onto these layouts.
    const QImage::Format format = image->format();
    const bool layoutFits = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                            format == QImage::Format_ARGB32_Premultiplied;
    if (!layoutFits || !image->isDetached()) return nullptr;
    const QTransform& transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return nullptr;
    const QPainter::CompositionMode mode = painter.compositionMode();
    if (painter.opacity() != 1.0 ||
        (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source))
        return nullptr;
    return image;
}

// Writes the source rectangle of 24- or 32-bit rows (bottom-up ones read
// with a negative stride) unscaled into the painter's image, inside its
// device's region. False when the painter's image cannot take them so.
bool WriteRowsInto(QPainter& painter, const unsigned char* pixels, std::int64_t stride, int bits, int height,
                   bool bottomUp, const QRect& destination, const QRect& source) {
    if (destination.size() != source.size()) return false;
    QImage* image = ImageToWriteInto(painter);
    if (!image) return false;
    const QPoint offset(int(painter.deviceTransform().dx()), int(painter.deviceTransform().dy()));
    const QRect target = destination.translated(offset);
    QRegion area = QRegion(target) & QRegion(image->rect());
    const QRegion system = painter.paintEngine()->systemClip();
    if (!system.isEmpty()) area &= system;
    painter.beginNativePainting();
    const int bytesPerPixel = bits / 8;
    unsigned char* const bits32 = image->bits();
    const qsizetype imageStride = image->bytesPerLine();
    for (const QRect& part : area) {
        const int pictureRow = source.top() + part.top() - target.top();
        const int column = source.left() + part.left() - target.left();
        const int storedRow = bottomUp ? height - 1 - pictureRow : pictureRow;
        const unsigned char* from = pixels + stride * storedRow + bytesPerPixel * column;
        const int fromStride = int(bottomUp ? -stride : stride);
        unsigned char* to = bits32 + imageStride * part.top() + 4 * part.left();
        if (bits == 24) {
            libyuv::RGB24ToARGB(from, fromStride, to, int(imageStride), part.width(), part.height());
        } else {
            libyuv::ARGBCopy(from, fromStride, to, int(imageStride), part.width(), part.height());
        }
    }
    painter.endNativePainting();
    return true;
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
    const bool plain = !(drawDibFlags & kDdfHalftone) && sourceInside;
    if (plain && (header.biBitCount == 24 || header.biBitCount == 32) &&
        WriteRowsInto(painter, pixels, stride, header.biBitCount, height, bottomUp, destination, source))
        return 1;
    if (plain && header.biBitCount == 24) {
        DrawTopDownRgb32(painter, destination, TopDownRgb32(pixels, stride, height, bottomUp, source),
                         QRect(QPoint(0, 0), source.size()));
        return 1;
    }
    if (plain && header.biBitCount == 32 && !bottomUp) {
        // Read-only wrapper: the rows are drawn as they lie in the block.
        DrawTopDownRgb32(painter, destination, QImage(pixels, width, height, qsizetype(stride), format), source);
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

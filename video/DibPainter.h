#pragma once
// Draws part of a packed bitmap with a QPainter, reading the block's rows in
// place. Unscaled 24- and 32-bit rows (camera frames, decoded pictures) are
// written straight into the painter's 32-bit image, the window's backing
// store, where the painter allows it; otherwise 32-bit top-down rows are
// wrapped in a QImage that points at the block, 24-bit rows converted into a
// kept 32-bit image, and other bottom-up bitmaps drawn through a vertical
// flip of the painter. Scaling is nearest-neighbour.

#include <QRect>

#include "video/BitmapInfo.h"

class QPainter;

class DibPainter {
  public:
    // DrawDib flags: halftone on a palette device, with the palette realised
    // in the background.
    static constexpr int kDdfHalftone = 0x1000;
    static constexpr int kDdfBackgroundPal = 0x0200;

    // The DrawDib flags for a halftone request on a device of that depth.
    static int DrawDibFlags(int halftone, int deviceBitsPerPixel);

    // header: a locked packed bitmap whose rows lie at pixels and end within
    // availableBytes of it. source is in top-down picture coordinates.
    // Returns 1 when drawn, 0 when the bitmap's format cannot be drawn, its
    // rows do not fit or a rectangle is empty.
    static int Draw(QPainter& painter, const BitmapInfoHeader& header, const unsigned char* pixels,
                    std::int64_t availableBytes, const QRect& destination, const QRect& source, int drawDibFlags);
};

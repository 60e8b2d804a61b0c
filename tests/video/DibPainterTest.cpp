#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/DibBuffer.h"
#include "video/DibPainter.h"
#include "video/ScratchImages.h"

namespace {

constexpr QRgb kBackground = 0xff102030;

// A bitmap (24-bit bottom-up unless asked otherwise) whose every pixel
// names its place in the picture: blue = column, green = row counted from
// the top, red = 0x80.
class CoordinateBitmap {
  public:
    CoordinateBitmap(int width, int height, int bits = 24, bool bottomUp = true) {
        buffer.Create(bits, width, height);
        if (!bottomUp) buffer.Header()->biHeight = -height;
        const int stride = int(DibStride(width, bits));
        const int bytesPerPixel = bits / 8;
        for (int row = 0; row < height; ++row) {
            unsigned char* stored = buffer.Pixels() + std::size_t(bottomUp ? height - 1 - row : row) * stride;
            for (int column = 0; column < width; ++column) {
                unsigned char* pixel = stored + bytesPerPixel * column;
                pixel[0] = std::uint8_t(column);
                pixel[1] = std::uint8_t(row);
                pixel[2] = 0x80;
                if (bytesPerPixel == 4) pixel[3] = 0xff;
            }
        }
    }
    ~CoordinateBitmap() { buffer.Free(); }
    DibBuffer buffer;
};

QRgb PictureAt(int column, int row) { return qRgb(0x80, row, column); }

class DibPainterTest : public ::testing::Test {
  protected:
    QImage Canvas(int width, int height) {
        QImage canvas(width, height, QImage::Format_RGB32);
        canvas.fill(kBackground);
        return canvas;
    }
};

TEST_F(DibPainterTest, DrawDibCopiesTheSourceUnscaledAtTheDestinationCorner) {
    CoordinateBitmap bitmap(40, 30);
    QImage canvas = Canvas(60, 50);
    {
        QPainter painter(&canvas);
        // The destination's right and bottom play no part.
        EXPECT_EQ(bitmap.buffer.DrawDib(painter, DibRect{5, 7, 6, 8}, DibRect{2, 3, 12, 23}, 1), 1);
    }
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 7 && y < 27;
            const QRgb expected = inside ? PictureAt(x - 5 + 2, y - 7 + 3) : kBackground;
            ASSERT_EQ(canvas.pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST_F(DibPainterTest, RowsOfEitherDepthLandTheRightWayUpStoredEitherWayAndScaled) {
    // 21 x 13 (24-bit rows padded to 64 bytes), the source rows 2..11 and
    // columns 3..17, drawn at (4, 5) unscaled and twice as large.
    constexpr int kWidth = 21, kHeight = 13;
    const QRect source(3, 2, 15, 10);
    struct Case {
        const char* name;
        int bits;
        bool bottomUp;
        int scale;
    };
    const Case cases[] = {{"24-bit bottom-up, unscaled", 24, true, 1}, {"24-bit top-down, unscaled", 24, false, 1},
                          {"24-bit bottom-up, twice", 24, true, 2},    {"32-bit top-down, unscaled", 32, false, 1},
                          {"32-bit top-down, twice", 32, false, 2},    {"32-bit bottom-up, unscaled", 32, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t stride = DibStride(kWidth, c.bits);
        const int bytesPerPixel = c.bits / 8;
        std::vector<unsigned char> pixels(std::size_t(stride * kHeight), 0xee);
        for (int row = 0; row < kHeight; ++row) {
            unsigned char* stored = pixels.data() + stride * (c.bottomUp ? kHeight - 1 - row : row);
            for (int column = 0; column < kWidth; ++column) {
                unsigned char* pixel = stored + bytesPerPixel * column;
                pixel[0] = std::uint8_t(column);
                pixel[1] = std::uint8_t(row);
                pixel[2] = 0x80;
                if (bytesPerPixel == 4) pixel[3] = 0xff;
            }
        }
        BitmapInfoHeader header{};
        header.biSize = sizeof header;
        header.biWidth = kWidth;
        header.biHeight = c.bottomUp ? kHeight : -kHeight;
        header.biPlanes = 1;
        header.biBitCount = std::uint16_t(c.bits);
        header.biCompression = kBiRgb;
        const QRect destination(4, 5, source.width() * c.scale, source.height() * c.scale);
        QImage canvas = Canvas(40, 30);
        {
            QPainter painter(&canvas);
            ASSERT_EQ(
                DibPainter::Draw(painter, header, pixels.data(), std::int64_t(pixels.size()), destination, source, 0),
                1);
        }
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb expected = destination.contains(x, y)
                                          ? PictureAt(source.left() + (x - destination.left()) / c.scale,
                                                      source.top() + (y - destination.top()) / c.scale)
                                          : kBackground;
                ASSERT_EQ(canvas.pixel(x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST_F(DibPainterTest, AShapedDeviceGetsThePictureOnlyInsideItsRegion) {
    // The device's clip is an L of two rectangles (device pixels), the
    // painter shifted by (3, 2) as a child widget's painter is.
    const QRegion shape = QRegion(5, 4, 10, 3) + QRegion(5, 7, 25, 12);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        CoordinateBitmap bitmap(30, 20, bits, bits == 24);
        QImage canvas = Canvas(40, 30);
        {
            QPainter painter(&canvas);
            painter.paintEngine()->setSystemClip(shape);
            painter.translate(3, 2);
            EXPECT_EQ(bitmap.buffer.DrawDib(painter, DibRect{0, 0, 30, 20}, DibRect{0, 0, 30, 20}, 1), 1);
        }
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool drawn = shape.contains(QPoint(x, y)) && x >= 3 && x < 33 && y >= 2 && y < 22;
                ASSERT_EQ(canvas.pixel(x, y), drawn ? PictureAt(x - 3, y - 2) : kBackground)
                    << "at " << x << ", " << y;
            }
        }
    }
}

// Unscaled rows go straight into a 32-bit canvas where they can, else
// through Qt: either way each pixel lands opaque where the painter may
// draw, whatever the canvas's layout or the painter's own clip. A 32-bit
// source whose fourth bytes are 0 lands opaque on canvases without alpha
// (a screen's); Qt copies those bytes onto canvases with alpha.
TEST_F(DibPainterTest, UnscaledRowsLandOpaqueOnEveryCanvasLayoutInsideEveryClip) {
    struct Canvas {
        const char* name;
        QImage::Format format;
    };
    const Canvas canvases[] = {{"RGB32", QImage::Format_RGB32},
                               {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied},
                               {"ARGB32", QImage::Format_ARGB32},
                               {"RGB888", QImage::Format_RGB888}};
    struct Source {
        const char* name;
        int bits;
        bool bottomUp;
        bool fourthByteZero;
    };
    const Source sources[] = {{"24-bit bottom-up", 24, true, false},
                              {"32-bit top-down", 32, false, false},
                              {"32-bit bottom-up", 32, true, false},
                              {"32-bit top-down, fourth bytes 0", 32, false, true}};
    const QRect painterClip(10, 6, 12, 9);  // logical, the painter moved by (3, 2)
    for (const Canvas& canvas : canvases) {
        for (const Source& source : sources) {
            if (source.fourthByteZero && QImage(1, 1, canvas.format).hasAlphaChannel()) continue;
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << canvas.name << ", " << source.name << (clipped ? ", clipped" : ""));
                CoordinateBitmap bitmap(30, 20, source.bits, source.bottomUp);
                if (source.fourthByteZero) {
                    for (int i = 0; i < 30 * 20; ++i) bitmap.buffer.Pixels()[4 * i + 3] = 0;
                }
                QImage image(40, 30, canvas.format);
                image.fill(kBackground);
                {
                    QPainter painter(&image);
                    painter.translate(3, 2);
                    if (clipped) painter.setClipRect(painterClip);
                    EXPECT_EQ(bitmap.buffer.DrawDib(painter, DibRect{1, 1, 0, 0}, DibRect{2, 3, 27, 19}, 0), 1);
                }
                for (int y = 0; y < 30; ++y) {
                    for (int x = 0; x < 40; ++x) {
                        const QPoint logical(x - 3, y - 2);
                        const bool drawn = QRect(1, 1, 25, 16).contains(logical) &&
                                           (!clipped || painterClip.contains(logical));
                        const QRgb expected = drawn ? PictureAt(logical.x() - 1 + 2, logical.y() - 1 + 3) : kBackground;
                        ASSERT_EQ(image.pixel(x, y), expected) << "at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST_F(DibPainterTest, DrawDibHalftonesOnlyOnPaletteDevicesWhenAsked) {
    struct Case {
        int halftone, depth, flags;
    };
    const Case cases[] = {{1, 32, 0}, {1, 24, 0}, {1, 8, 0x1200}, {1, 4, 0x1200}, {0, 8, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(DibPainter::DrawDibFlags(c.halftone, c.depth), c.flags) << c.halftone << " at " << c.depth;
    }
}

TEST_F(DibPainterTest, EmptyBuffersDrawNothing) {
    DibBuffer empty;
    QImage canvas = Canvas(30, 30);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(empty.DrawDib(painter, DibRect{0, 0, 30, 30}, DibRect{0, 0, 30, 30}, 0), 0);
        empty.StretchDIBits(painter, DibRect{0, 0, 30, 30}, DibRect{0, 0, 30, 30}, 1);
        empty.DrawNinePartFrame(painter, DibRect{0, 0, 30, 30}, DibRect{0, 0, 30, 30});
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(canvas.pixel(x, y), kBackground);
}

TEST_F(DibPainterTest, StretchReadsStoredRowsOrWithFlipPictureRows) {
    // Height 154: stored rows 134..154 are the top 20 rows of the picture.
    struct Case {
        const char* name;
        DibRect source;
        int flip;
    };
    const Case cases[] = {{"flip, picture rows 0..20", {0, 0, 186, 20}, 1},
                          {"no flip, stored rows 134..154", {0, 134, 186, 154}, 0}};
    CoordinateBitmap bitmap(186, 154);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas = Canvas(186, 30);
        {
            QPainter painter(&canvas);
            bitmap.buffer.StretchDIBits(painter, DibRect{0, 0, 186, 20}, c.source, c.flip);
        }
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 186; ++x)
                ASSERT_EQ(canvas.pixel(x, y), y < 20 ? PictureAt(x, y) : kBackground) << x << ", " << y;
    }
}

TEST_F(DibPainterTest, ABitmapWhoseRowsOverrunItsBlockDrawsNothing) {
    BlockHandle block = blockstore::Alloc(sizeof(BitmapInfoHeader) + 100, true);
    auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(block));
    *header = BitmapInfoHeader{40, 100, 100, 1, 24, kBiRgb, 30000, 0, 0, 0, 0};
    blockstore::Unlock(block);
    {
        DibBuffer truncated(block);
        QImage canvas = Canvas(100, 100);
        QPainter painter(&canvas);
        EXPECT_EQ(truncated.DrawDib(painter, DibRect{0, 0, 100, 100}, DibRect{0, 0, 100, 100}, 0), 0);
        painter.end();
        EXPECT_EQ(canvas.pixel(50, 50), kBackground);
    }
    blockstore::Free(block);
}

TEST_F(DibPainterTest, PaletteBitmapsDrawThroughTheirColourTable) {
    // 4 x 2 pixels at 8 bits: stored rows of 4 bytes behind 256 table entries.
    BlockHandle block = blockstore::Alloc(sizeof(BitmapInfoHeader) + 256 * 4 + 8, true);
    auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(block));
    *header = BitmapInfoHeader{40, 4, 2, 1, 8, kBiRgb, 8, 0, 0, 0, 0};
    auto* table = reinterpret_cast<std::uint8_t*>(header + 1);
    for (int i = 0; i < 256; ++i) {
        table[4 * i + 0] = std::uint8_t(i);        // blue
        table[4 * i + 1] = std::uint8_t(255 - i);  // green
        table[4 * i + 2] = 0x40;                   // red
    }
    std::uint8_t* rows = table + 256 * 4;
    const std::uint8_t stored[8] = {10, 11, 12, 13, 20, 21, 22, 23};  // bottom row first
    std::memcpy(rows, stored, sizeof stored);
    blockstore::Unlock(block);
    {
        DibBuffer bitmap(block);
        QImage canvas = Canvas(4, 2);
        {
            QPainter painter(&canvas);
            EXPECT_EQ(bitmap.DrawDib(painter, DibRect{0, 0, 4, 2}, DibRect{0, 0, 4, 2}, 0), 1);
        }
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.pixel(x, 0), qRgb(0x40, 255 - (20 + x), 20 + x)) << "top row is the second stored";
            EXPECT_EQ(canvas.pixel(x, 1), qRgb(0x40, 255 - (10 + x), 10 + x));
        }
    }
    blockstore::Free(block);
}

TEST_F(DibPainterTest, StretchScalesWithNearestPixels) {
    CoordinateBitmap bitmap(8, 8);
    QImage canvas = Canvas(24, 12);
    {
        QPainter painter(&canvas);
        bitmap.buffer.StretchDIBits(painter, DibRect{0, 0, 24, 12}, DibRect{2, 2, 6, 6}, 1);  // 3x and 3x wide
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(canvas.pixel(x, y), PictureAt(2 + x / 6, 2 + y / 3)) << x << ", " << y;
}

TEST_F(DibPainterTest, NinePartFrameKeepsCornersStretchesEdgesAndLeavesTheCentre) {
    // A 186 x 154 skin around a 362 x 298 window: edges 146 -> 322 wide, 114 -> 258 high.
    CoordinateBitmap skin(186, 154);
    QImage canvas = Canvas(362, 298);
    {
        QPainter painter(&canvas);
        skin.buffer.DrawNinePartFrame(painter, DibRect{0, 0, 362, 298}, DibRect{0, 0, 186, 154});
    }
    // The source column or row a destination one samples: corners 1:1, the middle stretched.
    auto sourceOf = [](int at, int destinationSide, int sourceSide) {
        if (at < 20) return double(at);
        if (at >= destinationSide - 20) return double(at - destinationSide + sourceSide);
        return 20 + (at - 20 + 0.5) * (sourceSide - 40) / (destinationSide - 40) - 0.5;
    };
    for (int y = 0; y < 298; ++y) {
        for (int x = 0; x < 362; ++x) {
            const bool inCentre = x >= 20 && x < 342 && y >= 20 && y < 278;
            const QRgb got = canvas.pixel(x, y);
            if (inCentre) {
                ASSERT_EQ(got, kBackground) << "centre drawn at " << x << ", " << y;
                continue;
            }
            const double column = sourceOf(x, 362, 186), row = sourceOf(y, 298, 154);
            const bool corner = (x < 20 || x >= 342) && (y < 20 || y >= 278);
            const double slack = corner ? 0 : 1;  // nearest sampling may round either way at a boundary
            ASSERT_LE(std::abs(qBlue(got) - column), slack) << "column at " << x << ", " << y;
            ASSERT_LE(std::abs(qGreen(got) - row), slack) << "row at " << x << ", " << y;
            ASSERT_EQ(qRed(got), 0x80);
        }
    }
}

TEST_F(DibPainterTest, TwoPicturesOfTheirOwnSizesDrawnInTurnEachComeOutWhole) {
    // The capture preview and the peer's picture, painted one after the other.
    CoordinateBitmap small(44, 36), large(88, 72);
    for (int round = 0; round < 3; ++round) {
        for (const CoordinateBitmap* bitmap : {&small, &large}) {
            const BitmapInfoHeader& header = *bitmap->buffer.Header();
            QImage canvas = Canvas(header.biWidth, header.biHeight);
            {
                QPainter painter(&canvas);
                ASSERT_EQ(bitmap->buffer.DrawDib(painter, DibRect{0, 0, header.biWidth, header.biHeight},
                                                 DibRect{0, 0, header.biWidth, header.biHeight}, 0),
                          1);
            }
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    ASSERT_EQ(canvas.pixel(x, y), PictureAt(x, y)) << header.biWidth << " wide, at " << x << ", " << y;
        }
    }
}

TEST(ScratchImages, TwoSizesAskedForInTurnKeepTheirImages) {
    ScratchImages scratch;
    const QSize preview(176, 144), peer(352, 288);
    const uchar* previewBits = scratch.Rgb32(preview).constBits();
    const uchar* peerBits = scratch.Rgb32(peer).constBits();
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(scratch.Rgb32(preview).constBits(), previewBits) << "frame " << frame;
        EXPECT_EQ(scratch.Rgb32(peer).constBits(), peerBits) << "frame " << frame;
    }
    EXPECT_EQ(scratch.Rgb32(peer).size(), peer);
    EXPECT_EQ(scratch.Rgb32(peer).format(), QImage::Format_RGB32);
    // A third size takes the place of the one asked for longest ago.
    EXPECT_EQ(scratch.Rgb32(QSize(20, 20)).size(), QSize(20, 20));
    EXPECT_EQ(scratch.Rgb32(peer).constBits(), peerBits);
}

}  // namespace

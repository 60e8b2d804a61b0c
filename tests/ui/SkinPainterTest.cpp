// The drawing helpers' arithmetic and geometry, and the rounded regions.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/RoundedRegion.h"
#include "ui/SkinPainter.h"

namespace {

TEST(SkinPainter, ScaleColourTruncatesSinglePrecisionProductsAndLimits) {
    struct Case {
        ColourRef colour;
        float factor;
        ColourRef expected;
    };
    const Case cases[] = {
        {0xEEEEEE, 0.7f, 0x02A6A6A6}, {0xEEEEEE, 0.9f, 0x02D6D6D6}, {0xE6AA96, 0.7f, 0x02A07668},
        {0xE6AA96, 1.3f, 0x02FFDCC2}, {0xE6AA96, 1.1f, 0x02FDBBA5}, {0x000000, 1.3f, 0x02000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleColour(c.colour, c.factor), c.expected) << std::hex << c.colour << " x " << c.factor;
    }
}

TEST(SkinPainter, CentreInTruncatesTowardZero) {
    struct Case {
        DibRect outer;
        int w, h;
        QPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 186, 154}, 176, 144, {5, 5}},
        {{0, 0, 10, 10}, 5, 5, {2, 2}},
        {{0, 0, 362, 298}, 352, 288, {5, 5}},
        {{10, 20, 30, 40}, 25, 25, {8, 18}},  // larger than the outer rectangle: (-5) / 2 is -2
    };
    for (const Case& c : cases) EXPECT_EQ(CentreIn(c.outer, c.w, c.h), c.expected);
}

TEST(SkinPainter, TitleTabGeometryOnA196PixelWindow) {
    TitleTabLayout tab = LayOutTitleTab({0, 0, 196, 184});
    EXPECT_EQ(tab.fill, QPolygon({QPoint(32, 1), QPoint(164, 1), QPoint(145, 20), QPoint(51, 20)}));
    auto same = [](const DibRect& a, const DibRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(tab.outerBevel, {31, 1, 165, 20}));
    EXPECT_TRUE(same(tab.middleBevel, {32, 1, 164, 19}));
    EXPECT_TRUE(same(tab.innerBevel, {34, 2, 162, 18}));
    EXPECT_TRUE(same(tab.text, {34, 5, 162, 15}));
}

TEST(SkinPainter, TitleTabIsFilledWithItsColour) {
    QImage image(196, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    DrawTitleTab(painter, {0, 0, 196, 184}, 0xE6AA96, QStringLiteral("내 비디오"));
    painter.end();
    EXPECT_EQ(image.pixel(50, 10), qRgb(0x96, 0xAA, 0xE6));  // inside the tab, left of the text
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));           // outside it
    EXPECT_EQ(image.pixel(98, 30), qRgb(0, 0, 0));           // below it
}

TEST(SkinPainter, SkinTilesDownInBandsOfTheSkinsHeight) {
    std::vector<SkinBand> bands = SkinBandsDown({0, 0, 196, 100}, 320, 40);
    ASSERT_EQ(bands.size(), 3u);
    const int tops[] = {0, 40, 80};
    const int bottoms[] = {40, 80, 99};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].destination.top, tops[i]);
        EXPECT_EQ(bands[i].destination.bottom, bottoms[i]);
        EXPECT_EQ(bands[i].destination.right, 196);
        EXPECT_EQ(bands[i].source.right, 320);
        EXPECT_EQ(bands[i].source.bottom, bottoms[i] - tops[i]);
    }
    EXPECT_TRUE(SkinBandsDown({0, 0, 196, 100}, 320, 0).empty());
}

class RoundedWidget : public QWidget, public RoundedRegion {
  public:
    QWidget* WindowHandle() override { return this; }
};

TEST(RoundedRegion, WholeClientAreaWithRoundedCorners) {
    RoundedWidget widget;
    widget.resize(176, 144);
    ASSERT_EQ(widget.ApplyRoundRegion(nullptr, 16, 16), 1);
    const DibRect& r = widget.RegionRect();
    EXPECT_EQ(r.right, 177);
    EXPECT_EQ(r.bottom, 145);
    const QRegion& region = widget.Region();
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 176, 144));
    EXPECT_TRUE(region.contains(QPoint(88, 0)));
    EXPECT_TRUE(region.contains(QPoint(175, 72)));
    EXPECT_TRUE(region.contains(QPoint(5, 5)));
    for (QPoint corner : {QPoint(0, 0), QPoint(175, 0), QPoint(0, 143), QPoint(175, 143)}) {
        EXPECT_FALSE(region.contains(corner));
    }
    EXPECT_EQ(widget.mask(), region);

    ASSERT_EQ(widget.ApplyRoundRegion(), 1);  // square corners
    EXPECT_TRUE(widget.Region().contains(QPoint(0, 0)));
    EXPECT_TRUE(widget.Region().contains(QPoint(175, 143)));
}

}  // namespace

#include "ui/SkinPainter.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <algorithm>

#include "video/DibBuffer.h"

QFont KoreanFont(int pixelSize, int weight, bool fixedPitch) {
    // Fontconfig has no "굴림": map it to the installed Korean faces once.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("굴림"),  // not translated: a font's name
                                   {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR")});
        QFont::insertSubstitutions(QStringLiteral("굴림체"),  // not translated: a font's name
                                   {QStringLiteral("NanumGothicCoding"), QStringLiteral("Noto Sans Mono CJK KR")});
        return true;
    }();
    (void)substituted;
    QFont font(fixedPitch ? QStringLiteral("굴림체") : QStringLiteral("굴림"));  // not translated: fonts' names
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

namespace {

int Red(ColourRef c) { return int(c & 0xFF); }
int Green(ColourRef c) { return int((c >> 8) & 0xFF); }
int Blue(ColourRef c) { return int((c >> 16) & 0xFF); }

void Line(QPainter& painter, int x0, int y0, int x1, int y1) { painter.drawLine(x0, y0, x1, y1); }

}  // namespace

const QFont& SkinFont(int index) {
    static const QFont regular = KoreanFont(12, QFont::Normal);
    static const QFont bold = KoreanFont(12, QFont::Bold);
    return index == 1 ? bold : regular;
}

QFont SelectFont(QPainter& painter, int index) {
    QFont previous = painter.font();
    painter.setFont(SkinFont(index));
    return previous;
}

ColourRef ScaleColour(ColourRef colour, float factor) {
    // The factor is single precision but the product is kept exact before
    // it is truncated: 150 x 0.7f gives 104, not the 105 a float product
    // would round to.
    auto scale = [factor](int channel) {
        double product = double(channel) * double(factor);
        return ColourRef(std::min(product, 255.0));
    };
    return 0x02000000u | scale(Blue(colour)) << 16 | scale(Green(colour)) << 8 | scale(Red(colour));
}

QColor ToQColor(ColourRef colour) { return QColor(Red(colour), Green(colour), Blue(colour)); }

QPoint CentreIn(const DibRect& outer, int width, int height) {
    return QPoint(outer.left + (outer.right - width - outer.left) / 2,
                  outer.top + (outer.bottom - height - outer.top) / 2);
}

void Draw3dRect(QPainter& painter, const DibRect& r, ColourRef topLeft, ColourRef bottomRight) {
    int w = r.Width();
    int h = r.Height();
    if (w <= 0 || h <= 0) return;
    painter.fillRect(r.left, r.top, w - 1, 1, ToQColor(topLeft));
    painter.fillRect(r.left, r.top, 1, h - 1, ToQColor(topLeft));
    painter.fillRect(r.right - 1, r.top, 1, h, ToQColor(bottomRight));
    painter.fillRect(r.left, r.bottom - 1, w, 1, ToQColor(bottomRight));
}

void DrawSlantedBevel(QPainter& painter, const DibRect& r, ColourRef first, ColourRef second) {
    int h = r.bottom - r.top;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(first), 1));
    Line(painter, r.left + h, r.bottom, r.left, r.top);
    Line(painter, r.left, r.top, r.right, r.top);
    painter.setPen(QPen(ToQColor(second), 1));
    Line(painter, r.right, r.top, r.right - h, r.bottom);
    Line(painter, r.right - h, r.bottom, r.left + h, r.bottom);
    painter.restore();
}

std::vector<SkinBand> SkinBandsDown(const DibRect& r, int skinWidth, int skinHeight) {
    std::vector<SkinBand> bands;
    if (skinHeight <= 0) return bands;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    for (int y = 0; y < height; y += skinHeight) {
        int bottom = y + skinHeight < r.bottom ? y + skinHeight : r.bottom - 1;
        bands.push_back({{0, y, width, bottom}, {0, 0, skinWidth, bottom - y}});
    }
    return bands;
}

void TileSkinDown(QPainter& painter, const DibBuffer& skin, const DibRect& r) {
    const BitmapInfoHeader* header = skin.Header();
    if (!header) return;
    for (const SkinBand& band : SkinBandsDown(r, header->biWidth, header->biHeight)) {
        skin.StretchDIBits(painter, band.destination, band.source, 0);
    }
}

TitleTabLayout LayOutTitleTab(const DibRect& client) {
    TitleTabLayout tab;
    DibRect r{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    tab.fill << QPoint(r.left + 31, r.top) << QPoint(r.right - 31, r.top) << QPoint(r.right - 50, r.top + 19)
             << QPoint(r.left + 50, r.top + 19);
    r.bottom = 20;
    r.left += 30;
    r.right -= 30;
    tab.outerBevel = r;
    r = {r.left + 1, r.top, r.right - 1, r.bottom - 1};
    tab.middleBevel = r;
    r = {r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    tab.innerBevel = r;
    tab.text = {r.left, r.top + 3, r.right, r.bottom - 3};
    return tab;
}

void DrawTitleTab(QPainter& painter, const DibRect& client, ColourRef fill, const QString& text) {
    TitleTabLayout tab = LayOutTitleTab(client);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(ToQColor(fill));
    painter.drawPolygon(tab.fill);
    DrawSlantedBevel(painter, tab.outerBevel, 0xC0C0C0, 0xFFFFFF);
    DrawSlantedBevel(painter, tab.middleBevel, ScaleColour(fill, 1.1f), ScaleColour(fill, 0.7f));
    DrawSlantedBevel(painter, tab.innerBevel, ScaleColour(fill, 1.3f), ScaleColour(fill, 0.9f));
    SelectFont(painter, 1);
    painter.setPen(Qt::white);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The text box is shorter than the font: draw unclipped, as the tab
    // leaves room below it.
    const DibRect& t = tab.text;
    painter.drawText(QRect(t.left, t.top, t.Width(), t.Height()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     text);
    painter.restore();
}

void PaintSkinnedWindow(QPainter& painter, const DibBuffer& skin, const DibRect& client, ColourRef tabFill,
                        const QString& title) {
    DibRect r = client;
    TileSkinDown(painter, skin, r);
    Draw3dRect(painter, r, 0x000000, 0x000000);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Draw3dRect(painter, r, 0xF5F5F5, ScaleColour(0xEEEEEE, 0.7f));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Draw3dRect(painter, r, 0xFFFFFF, ScaleColour(0xEEEEEE, 0.9f));
    DrawTitleTab(painter, client, tabFill, title);
}

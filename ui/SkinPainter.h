#pragma once
// Drawing helpers shared by the skinned windows: the two text fonts, colour
// scaling, centring, the slanted bevel, vertical skin tiling and the title
// tab. Colours are COLORREF values (0x00bbggrr; 0x02bbggrr when palette-
// relative). Rectangles are DibRects (right and bottom exclusive). UI thread.

#include <QPoint>
#include <QPolygon>
#include <QString>
#include <cstdint>
#include <vector>

#include "video/DibRect.h"

class DibBuffer;
class QColor;
class QFont;
class QPainter;

using ColourRef = std::uint32_t;

// The grey skin tiled under the main window, its panels and the local video
// window, and the two darker shades of the panels' bevels.
constexpr int kMainSkinBitmap = 147;
constexpr ColourRef kPanelBevelLight = 0x02BEC8C8;
constexpr ColourRef kPanelBevelDark = 0x02828C8C;

// "굴림" (or its fixed-pitch sibling "굴림체") at pixelSize pixels and weight
// (a QFont::Weight, 100..900). They stand for the installed Korean faces:
// NanumGothic (NanumGothicCoding), else Noto Sans CJK KR (Noto Sans Mono
// CJK KR).
QFont KoreanFont(int pixelSize, int weight, bool fixedPitch = false);
// The fonts: index 0 regular, 1 bold; face "굴림", 12 pixels high.
const QFont& SkinFont(int index);
// Selects font index into the painter; returns the font it had.
QFont SelectFont(QPainter& painter, int index);

// Each of red, green and blue times factor, limited to 255 and truncated;
// the result is palette-relative.
ColourRef ScaleColour(ColourRef colour, float factor);
QColor ToQColor(ColourRef colour);

// The top-left corner that centres a width x height rectangle in outer.
QPoint CentreIn(const DibRect& outer, int width, int height);

// A one-pixel frame: top and left edges in topLeft, bottom and right in
// bottomRight.
void Draw3dRect(QPainter& painter, const DibRect& r, ColourRef topLeft, ColourRef bottomRight);
// The outline of a trapezoid with 45-degree sides under r's top edge: the
// left slant and top in first, the right slant and bottom in second.
void DrawSlantedBevel(QPainter& painter, const DibRect& r, ColourRef first, ColourRef second);

// One band of a vertical skin tiling.
struct SkinBand {
    DibRect destination;
    DibRect source;  // bitmap rows bottom-up
};
// The bands that fill r from the painter's origin downwards with the whole
// skin stretched to r's width; the last band may show fewer rows.
std::vector<SkinBand> SkinBandsDown(const DibRect& r, int skinWidth, int skinHeight);
void TileSkinDown(QPainter& painter, const DibBuffer& skin, const DibRect& r);

// Where the title tab's pieces go inside a window's client rectangle.
struct TitleTabLayout {
    QPolygon fill;
    DibRect outerBevel;
    DibRect middleBevel;
    DibRect innerBevel;
    DibRect text;
};
TitleTabLayout LayOutTitleTab(const DibRect& client);
// The tab along the top edge of client: a filled trapezoid with three
// bevels and the text in bold white, centred.
void DrawTitleTab(QPainter& painter, const DibRect& client, ColourRef fill, const QString& text);

// The look every skinned window shares: the skin tiled down client, a black
// frame, two bevels inside it and the title tab with text.
void PaintSkinnedWindow(QPainter& painter, const DibBuffer& skin, const DibRect& client, ColourRef tabFill,
                        const QString& title);

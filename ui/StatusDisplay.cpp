#include "ui/StatusDisplay.h"

#include <QPainter>

#include "ui/SkinPainter.h"

namespace {

constexpr ColourRef kFace = 0x02BED0BE;  // the face colour of bitmap 149
constexpr ColourRef kShadow = 0x8E8E8E;
constexpr int kEndWidth = 8;

QRect FromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

StatusDisplay::Slots StatusDisplay::SlotsFor(int width) {
    return {FromEdges(25, 4, width - 40, 23), FromEdges(6, 6, 24, 14), FromEdges(width - 20, 4, width - 4, 14),
            FromEdges(width - 36, 4, width - 20, 20)};
}

StatusDisplay::StatusDisplay() = default;

int StatusDisplay::Create(QWidget* parent) {
    skin_.LoadResourceBitmap(kSkinBitmap);
    font_ = KoreanFont(12, QFont::Medium);
    for (const int* table : {kConnectionIcons, kVideoIcons, kAudioIcons}) {
        for (int i = 0; i < 4; ++i) icons_[table[i]] = QPixmap(QStringLiteral(":/icons/%1.png").arg(table[i]));
    }
    setParent(parent);
    setGeometry(0, 0, 0, 0);
    setCursor(Qt::ArrowCursor);
    show();
    return 1;
}

void StatusDisplay::SetStatusText(const std::string& text) {
    text_ = text;
    RedrawNow();
}

void StatusDisplay::SetConnectionIcon(int state) {
    connectionIcon_ = Choose(kConnectionIcons, state);
    RedrawNow();
}

void StatusDisplay::SetVideoIcon(int flags) {
    videoIcon_ = Choose(kVideoIcons, flags);
    RedrawNow();
}

void StatusDisplay::SetAudioIcon(int flags) {
    audioIcon_ = Choose(kAudioIcons, flags);
    RedrawNow();
}

// A widget is only painted from its paint event here: asking for an
// immediate repaint is the nearest to drawing through a device context.
void StatusDisplay::RedrawNow() {
    if (isVisible()) repaint();
}

void StatusDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int w = width();
    const BitmapInfoHeader* header = skin_.Header();
    if (header) {
        int skinWidth = header->biWidth;
        skin_.StretchDIBits(painter, {0, 0, kEndWidth, kDrawnHeight}, {0, 0, kEndWidth, kDrawnHeight}, 0);
        skin_.StretchDIBits(painter, {kEndWidth, 0, w - kEndWidth, kDrawnHeight},
                            {kEndWidth, 0, skinWidth - kEndWidth, kDrawnHeight}, 0);
        skin_.StretchDIBits(painter, {w - kEndWidth, 0, w, kDrawnHeight},
                            {skinWidth - kEndWidth, 0, skinWidth, kDrawnHeight}, 0);
    }
    Slots places = SlotsFor(w);
    DrawText(painter);
    DrawIcon(painter, places.connection, connectionIcon_);
    DrawIcon(painter, places.video, videoIcon_);
    DrawIcon(painter, places.audio, audioIcon_);
}

void StatusDisplay::DrawText(QPainter& painter) const {
    if (text_.empty()) return;
    QRect r = SlotsFor(width()).text;
    painter.fillRect(r, ToQColor(kFace));
    painter.save();
    painter.setFont(font_);
    painter.setBackgroundMode(Qt::TransparentMode);
    QString text = QString::fromStdString(text_);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;
    painter.setPen(ToQColor(kShadow));
    painter.drawText(QRect(r.left() + 1, r.top() + 4, 1, 1), flags, text);
    painter.setPen(Qt::black);
    painter.drawText(QRect(r.left(), r.top() + 3, 1, 1), flags, text);
    painter.restore();
}

void StatusDisplay::DrawIcon(QPainter& painter, const QRect& slot, int icon) const {
    painter.fillRect(slot, ToQColor(kFace));
    auto found = icons_.find(icon);
    if (found != icons_.end() && !found->second.isNull()) painter.drawPixmap(slot.topLeft(), found->second);
}

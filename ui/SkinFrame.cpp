#include "ui/SkinFrame.h"

#include <QPainter>

int SkinFrame::Create(QWidget* parent) {
    setParent(parent);
    setGeometry(0, 0, 0, 0);
    show();
    skin_.LoadResourceBitmap(kSkinBitmap);
    return 1;
}

void SkinFrame::paintEvent(QPaintEvent*) {
    const BitmapInfoHeader* header = skin_.Header();
    if (!header) return;
    QPainter painter(this);
    skin_.DrawNinePartFrame(painter, {0, 0, width(), height()}, {0, 0, header->biWidth, header->biHeight});
}

void SkinFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    DibRect client{0, 0, width(), height()};
    ApplyRoundRegion(&client, 16, 16);
}

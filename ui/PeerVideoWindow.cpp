#include "ui/PeerVideoWindow.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/ClosingKeyFilter.h"
#include "ui/SkinPainter.h"

PeerVideoWindow::PeerVideoWindow() : stream_(&view_) { view_.SetFrameLock(&stream_.FrameLock()); }

// The stream lets go of the view's frame before the view goes.
PeerVideoWindow::~PeerVideoWindow() { stream_.StopStream(); }

int PeerVideoWindow::Create(QWidget* parent) {
    setParent(parent, Qt::Widget);
    show();
    view_.Create(this, kViewId);
    frameSkin_.LoadResourceBitmap(kSkinBitmap);
    ResizeToPicture();
    return 1;
}

void PeerVideoWindow::ResizeToPicture() {
    outerWidth_ = pictureWidth_ + 10;
    outerHeight_ = pictureHeight_ + 10;
    resize(outerWidth_, outerHeight_);
}

int PeerVideoWindow::StartStream(const StreamFormat& format) {
    int result = stream_.StartStream(format);
    if (result) {
        pictureWidth_ = stream_.PictureWidth();
        pictureHeight_ = stream_.PictureHeight();
        ResizeToPicture();
    }
    return result;
}

void PeerVideoWindow::ReceiveFrame(const unsigned char* payload, std::uint32_t length) {
    stream_.ReceiveFrame(payload, length);
}

void PeerVideoWindow::StopStream() { stream_.StopStream(); }

void PeerVideoWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPoint corner = CentreIn({0, 0, width(), height()}, pictureWidth_, pictureHeight_);
    view_.setGeometry(corner.x(), corner.y(), pictureWidth_, pictureHeight_);
    DibRect client{0, 0, width(), height()};
    ApplyRoundRegion(&client, 16, 16);
}

void PeerVideoWindow::paintEvent(QPaintEvent*) {
    const BitmapInfoHeader* header = frameSkin_.Header();
    if (!header) return;
    QPainter painter(this);
    frameSkin_.DrawNinePartFrame(painter, {0, 0, width(), height()}, {0, 0, header->biWidth, header->biHeight});
}

void PeerVideoWindow::keyPressEvent(QKeyEvent* event) {
    if (ClosingKeyFilter::IsClosingKey(event->key())) return;
    QWidget::keyPressEvent(event);
}

void PeerVideoWindow::showEvent(QShowEvent* event) {
    stream_.SetWindowVisible(1);
    QWidget::showEvent(event);
}

void PeerVideoWindow::hideEvent(QHideEvent* event) {
    stream_.SetWindowVisible(0);
    QWidget::hideEvent(event);
}

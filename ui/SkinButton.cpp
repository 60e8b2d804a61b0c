#include "ui/SkinButton.h"

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "platform/MessageTarget.h"
#include "platform/WindowMessages.h"
#include "res/StringTable.h"
#include "ui/SkinPainter.h"

namespace {
constexpr QRgb kTransparent = qRgb(255, 0, 255);
}

int SkinButton::Bind(int id, QWidget* parent, int imageWidth, int imageHeight) {
    setParent(parent);
    commandTarget_ = dynamic_cast<MessageTarget*>(parent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    LoadImages(id, imageWidth, imageHeight);
    resize(imageWidth, imageHeight);
    commandId_ = id;
    setToolTip(QString::fromStdString(LoadResourceString(id)));
    show();
    return 1;
}

void SkinButton::LoadImages(int id, int imageWidth, int imageHeight) {
    images_.clear();
    imageCount_ = 0;
    QImage strip(QStringLiteral(":/bitmaps/%1.bmp").arg(id));
    if (strip.isNull() || imageWidth <= 0 || imageHeight <= 0) return;
    QPixmap pixmap = QPixmap::fromImage(strip);
    pixmap.setMask(QBitmap::fromImage(strip.createMaskFromColor(kTransparent, Qt::MaskInColor)));
    for (int x = 0; x + imageWidth <= pixmap.width(); x += imageWidth) {
        images_.push_back(pixmap.copy(x, 0, imageWidth, imageHeight));
    }
    imageCount_ = static_cast<int>(images_.size());
}

int SkinButton::SetLook(int value) {
    int previous = look_;
    look_ = value;
    update();
    return previous;
}

int SkinButton::ChooseImage(int look, int hot, int down, int latching, int latched) {
    if (look == kDisabledLook) return kDisabledLook;
    bool latchedNow = latching && latched;
    if (!hot) return latchedNow ? kPressed : kNormal;
    if (!down) return latchedNow ? kPressed : kHover;
    return latchedNow ? kHover : kPressed;
}

int SkinButton::CurrentImage() const {
    int image = ChooseImage(look_, hot_, down_, latching_, latched_);
    return image < imageCount_ ? image : kNormal;
}

void SkinButton::paintEvent(QPaintEvent*) {
    if (images_.empty()) return;
    QPainter painter(this);
    int image = CurrentImage();
    painter.drawPixmap(0, 0, images_[image]);
    DibRect client{0, 0, width(), height()};
    if (image == kHover) Draw3dRect(painter, client, 0xC0C0C0, 0x808080);
    if (image == kPressed) Draw3dRect(painter, client, 0x808080, 0xC0C0C0);
}

void SkinButton::mousePressEvent(QMouseEvent* event) {
    // Qt grabs the mouse for the widget pressed on until release.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    hot_ = 1;
    down_ = 1;
    update();
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    bool inside = rect().contains(event->position().toPoint());
    if (inside && down_) {
        PostMessageTo(commandTarget_, wm::kCommand, static_cast<WParam>(commandId_), 0);
        if (latching_) latched_ = !latched_;
    } else {
        hot_ = inside ? 1 : 0;
    }
    down_ = 0;
    update();
}

void SkinButton::mouseMoveEvent(QMouseEvent* event) {
    bool inside = rect().contains(event->position().toPoint());
    if (inside != bool(hot_)) SetHot(inside ? 1 : 0);
    QWidget::mouseMoveEvent(event);
}

// A double click comes instead of the second press: ignoring it gives one
// command per double click.
void SkinButton::mouseDoubleClickEvent(QMouseEvent*) {}

void SkinButton::leaveEvent(QEvent* event) {
    if (!down_) SetHot(0);
    QWidget::leaveEvent(event);
}

void SkinButton::hideEvent(QHideEvent* event) {
    hot_ = 0;
    down_ = 0;
    update();
    QWidget::hideEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent*) {}

void SkinButton::keyReleaseEvent(QKeyEvent*) {}

void SkinButton::SetHot(int hot) {
    hot_ = hot;
    update();
}

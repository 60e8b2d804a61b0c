#include "ui/VolumeWedge.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/MessageTarget.h"
#include "platform/WindowMessages.h"

namespace {
constexpr int kMaxLevel = 10;
constexpr int kBaseRow = 22;
}  // namespace

VolumeWedge::VolumeWedge() {
    background_.LoadResourceBitmap(kBackgroundBitmap);
    setFocusPolicy(Qt::NoFocus);
}

int VolumeWedge::StepFor(int width) { return static_cast<int>(width * 0.1 + 0.8); }

void VolumeWedge::SetLevel(int level) {
    level_ = std::clamp(level, 0, kMaxLevel);
    update();
}

// The top edge rises one row every two columns from kBaseRow at the
// drawing area's left edge.
int VolumeWedge::ColumnTop(int x) const {
    int columns = std::max(1, width() - 2 * kMargin);
    int column = std::clamp(x - kMargin, 0, columns - 1);
    return kBaseRow - column / 2;
}

std::vector<int> VolumeWedge::FilledColumns() const {
    std::vector<int> columns;
    int left = kMargin;
    int right = width() - kMargin;
    int step = StepFor(right - left);
    for (int k = 0; k < level_; ++k) {
        int x0 = left + k * step;
        for (int x = x0; x <= x0 + step - 2 && x < right; ++x) columns.push_back(x);
    }
    return columns;
}

void VolumeWedge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (const BitmapInfoHeader* header = background_.Header()) {
        DibRect own{0, 0, header->biWidth, header->biHeight};
        background_.StretchDIBits(painter, own, own, 0);
    }
    int bottom = height() - 2;
    for (int x : FilledColumns()) {
        int top = ColumnTop(x);
        if (top < bottom) painter.fillRect(x, top, 1, bottom - top, Qt::black);
    }
}

void VolumeWedge::LevelFromUser(int level) {
    SetLevel(level);
    PostMessageTo(owner_, wm::kVolumeMoved, reinterpret_cast<WParam>(this), 0);
}

void VolumeWedge::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && p.y() > ColumnTop(p.x())) {
        LevelFromUser(p.x() / StepFor(width()));
        // The press itself keeps the mouse on the wedge until the release,
        // also when the drag leaves it.
        dragging_ = true;
    }
    QWidget::mousePressEvent(event);
}

// A drag reaches the level beyond the point, so the right end gives 10.
void VolumeWedge::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    LevelFromUser(event->position().toPoint().x() / StepFor(width()) + 1);
}

void VolumeWedge::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void VolumeWedge::keyPressEvent(QKeyEvent* event) { event->accept(); }

void VolumeWedge::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

#include "video/capture/CapturePreview.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QThread>

#include "video/BitmapInfo.h"

CapturePreview::CapturePreview(QWidget* parent, std::mutex& frameLock, std::function<void()> grab)
    : QWidget(parent), frameLock_(frameLock), grab_(std::move(grab)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&timer_, &QTimer::timeout, this, [this] { grab_(); });
}

void CapturePreview::StartPreview(int periodMs) { timer_.start(periodMs); }

void CapturePreview::StopPreview() { timer_.stop(); }

void CapturePreview::FrameChanged() {
    framesChanged_.fetch_add(1);
    if (QThread::currentThread() == thread()) {
        update();
    } else {
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
    }
}

void CapturePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::lock_guard<std::mutex> lock(frameLock_);
    auto* header = frame_ ? static_cast<const BitmapInfoHeader*>(blockstore::Lock(frame_)) : nullptr;
    if (!header) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The rows are stored bottom-up: wrap them as an image (no copy) and
    // draw it mirrored.
    const auto* pixels = reinterpret_cast<const uchar*>(header) + header->biSize;
    QImage image(pixels, header->biWidth, header->biHeight, static_cast<qsizetype>(DibStride(header->biWidth, 24)),
                 QImage::Format_BGR888);
    painter.translate(0, header->biHeight);
    painter.scale(1, -1);
    painter.drawImage(0, 0, image);
    blockstore::Unlock(frame_);
}

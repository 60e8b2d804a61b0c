#include "video/capture/CapturePreview.h"

#include <QPainter>
#include <cstdlib>

#include "video/BitmapInfo.h"
#include "video/DibPainter.h"

CapturePreview::CapturePreview(QWidget* parent, std::mutex& frameLock, std::function<void()> grab)
    : QWidget(parent), frameLock_(frameLock), grab_(std::move(grab)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&timer_, &QTimer::timeout, this, [this] { grab_(); });
}

void CapturePreview::StartPreview(int periodMs) { timer_.start(periodMs); }

void CapturePreview::StopPreview() { timer_.stop(); }

void CapturePreview::FrameChanged() {
    framesChanged_.fetch_add(1);
    repaints_.Run([this] { update(); });
}

void CapturePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::lock_guard<std::mutex> lock(frameLock_);
    auto* header = frame_ ? static_cast<const BitmapInfoHeader*>(blockstore::Lock(frame_)) : nullptr;
    if (!header) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const auto* pixels = reinterpret_cast<const unsigned char*>(header) + header->biSize;
    const QRect picture(0, 0, header->biWidth, std::abs(header->biHeight));
    const std::int64_t available = std::int64_t(blockstore::Size(frame_)) - header->biSize;
    if (!DibPainter::Draw(painter, *header, pixels, available, picture, picture, 0))
        painter.fillRect(rect(), Qt::black);
    blockstore::Unlock(frame_);
}

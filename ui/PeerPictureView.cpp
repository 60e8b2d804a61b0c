#include "ui/PeerPictureView.h"

#include <QPainter>

int PeerPictureView::Create(QWidget* parent, int id) {
    setParent(parent);
    id_ = id;
    setGeometry(0, 0, 0, 0);
    // Every pixel is painted, by the frame or the placeholder.
    setAttribute(Qt::WA_OpaquePaintEvent);
    show();
    placeholder_.LoadResourceBitmap(kPlaceholderBitmap);
    return 1;
}

void PeerPictureView::ShowFrame(BlockHandle frame) {
    {
        std::lock_guard<std::mutex> lock(*frameLock_);
        current_.Attach(frame);
    }
    repaints_.Run([this] { update(); });
}

bool PeerPictureView::HoldsFrame() {
    std::lock_guard<std::mutex> lock(*frameLock_);
    return !current_.IsEmpty();
}

int PeerPictureView::SaveFrame(const std::string& name) {
    std::lock_guard<std::mutex> lock(*frameLock_);
    if (current_.IsEmpty()) return 0;
    // The snapshot file holds 24-bit rows whatever the decoder wrote.
    DibBuffer bottomUp24;
    if (!current_.CopyAsBottomUp24(bottomUp24)) return current_.SaveToFile(name);
    const int saved = bottomUp24.SaveToFile(name);
    bottomUp24.Free();
    return saved;
}

void PeerPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DibRect r{0, 0, width(), height()};
    {
        std::lock_guard<std::mutex> lock(*frameLock_);
        if (!current_.IsEmpty()) {
            current_.DrawDib(painter, r, r, 1);
            return;
        }
    }
    if (const BitmapInfoHeader* header = placeholder_.Header()) {
        placeholder_.StretchDIBits(painter, r, {0, 0, header->biWidth, header->biHeight}, 0);
    }
}

void PeerPictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    DibRect client{0, 0, width(), height()};
    ApplyRoundRegion(&client, 16, 16);
}

#include "ui/RoundedRegion.h"

#include <QWidget>
#include <cmath>

int RoundedRegion::ApplyRoundRegion(const DibRect* r, int cornerWidth, int cornerHeight) {
    window_ = WindowHandle();
    if (!window_) return 0;
    DibRect rect = r ? *r : DibRect{0, 0, window_->width(), window_->height()};
    window_->clearMask();
    rect.right += 1;
    rect.bottom += 1;
    regionRect_ = rect;
    region_ = RoundRectRegion(rect, cornerWidth, cornerHeight);
    window_->setMask(region_);
    return 1;
}

QRegion RoundedRegion::RoundRectRegion(const DibRect& r, int w, int h) {
    const int width = r.right - 1 - r.left;
    const int height = r.bottom - 1 - r.top;
    if (width <= 0 || height <= 0) return QRegion();
    const double a = std::min(w, width) / 2.0;  // corner ellipse radii
    const double b = std::min(h, height) / 2.0;
    const int cornerRows = int(std::ceil(b));
    if (a <= 0 || b <= 0) return QRegion(r.left, r.top, width, height);
    QRegion region(r.left, r.top + cornerRows, width, std::max(height - 2 * cornerRows, 0));
    // Each corner row is inset by where the ellipse crosses the row's middle.
    for (int i = 0; i < cornerRows && i < (height + 1) / 2; ++i) {
        double dy = b - (i + 0.5);
        double inset = a - a * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (b * b)));
        int x = int(std::lround(inset));
        int rowWidth = std::max(width - 2 * x, 0);
        region += QRegion(r.left + x, r.top + i, rowWidth, 1);
        region += QRegion(r.left + x, r.top + height - 1 - i, rowWidth, 1);
    }
    return region;
}

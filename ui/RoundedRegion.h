#pragma once
// Gives a window a rounded-rectangle shape (a widget mask). The derived
// window names itself through WindowHandle; every resize applies the shape
// again, replacing the previous one. UI thread.

#include <QRegion>

#include "video/DibRect.h"

class QWidget;

class RoundedRegion {
  public:
    virtual QWidget* WindowHandle() = 0;
    virtual ~RoundedRegion() = default;

    // Shapes the window as r (default: its client rectangle) with corner
    // ellipses of cornerWidth x cornerHeight (default: square corners).
    // Returns 1 when the shape was set.
    int ApplyRoundRegion(const DibRect* r = nullptr, int cornerWidth = 0, int cornerHeight = 0);

    // The rectangle the last region was made over (grown by one pixel to
    // the right and downwards), and the region itself.
    const DibRect& RegionRect() const { return regionRect_; }
    const QRegion& Region() const { return region_; }

    // A rounded rectangle over r as the platform made it: the right column
    // and bottom row of r lie outside, corner ellipses w x h.
    static QRegion RoundRectRegion(const DibRect& r, int w, int h);

  private:
    QRegion region_;
    DibRect regionRect_;
    QWidget* window_ = nullptr;
};

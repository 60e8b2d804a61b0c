#pragma once
// A child window that paints bitmap 1031 as a nine-part frame over its
// whole area, leaves the centre unpainted so its children show through,
// and rounds its corners. The local video window hosts the camera's preview
// in one. UI thread.

#include <QWidget>

#include "ui/RoundedRegion.h"
#include "video/DibBuffer.h"

class SkinFrame : public QWidget, public RoundedRegion {
  public:
    static constexpr int kControlId = 100;
    static constexpr int kSkinBitmap = 1031;

    SkinFrame() = default;

    // Becomes a child of parent at (0, 0, 0, 0) and loads the skin. Returns 1.
    int Create(QWidget* parent);
    QWidget* WindowHandle() override { return this; }
    const DibBuffer& Skin() const { return skin_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    DibBuffer skin_;
};

#pragma once
// The control bar's volume control: a small wedge whose filled part shows
// the level 0..10 in black segments over bitmap 1030. A press below the
// sloping top edge sets a level and starts a drag; every change the user
// makes is posted to the owner as wm::kVolumeMoved with the wedge as
// wParam. UI thread.

#include <QWidget>
#include <vector>

#include "video/DibBuffer.h"

class MessageTarget;

class VolumeWedge : public QWidget {
  public:
    static constexpr int kBackgroundBitmap = 1030;
    static constexpr int kMargin = 2;  // undrawn columns left and right

    VolumeWedge();

    void SetOwner(MessageTarget* owner) { owner_ = owner; }
    // Clamps level to 0..10 and repaints.
    void SetLevel(int level);
    int Level() const { return level_; }
    bool Dragging() const { return dragging_; }

    // The first row of the wedge in client column x (margins take the
    // nearest drawn column).
    int ColumnTop(int x) const;
    // The width of one level's segment in a drawing area width pixels wide.
    static int StepFor(int width);
    // The drawn columns of level segments: each is drawn from ColumnTop
    // down to the bottom edge less 2.
    std::vector<int> FilledColumns() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void LevelFromUser(int level);

    bool dragging_ = false;
    int level_ = 0;
    DibBuffer background_;
    MessageTarget* owner_ = nullptr;
};

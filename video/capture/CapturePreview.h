#pragma once
// The capture window's picture: paints the current frame unscaled and, in
// preview mode, grabs and shows a new frame every period. UI thread only;
// grabs on other threads ask it to repaint through the event queue.

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/BlockStore.h"
#include "platform/QueuedCalls.h"

class CapturePreview : public QWidget {
  public:
    // grab: takes a new frame into the capture window's frame block.
    CapturePreview(QWidget* parent, std::mutex& frameLock, std::function<void()> grab);

    void SetFrame(BlockHandle frame) { frame_ = frame; }
    void StartPreview(int periodMs);
    void StopPreview();
    bool Previewing() const { return timer_.isActive(); }
    // The preview's period in ms, 0 while it is off.
    int Interval() const { return timer_.isActive() ? timer_.interval() : 0; }
    // A new frame: repaints soon; callable from any thread.
    void FrameChanged();
    // New frames announced since the preview was made.
    int FramesChanged() const { return framesChanged_.load(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::mutex& frameLock_;
    std::function<void()> grab_;
    BlockHandle frame_ = 0;
    QTimer timer_;
    std::atomic<int> framesChanged_{0};  // written by any grabbing thread, read by tests
    QueuedCalls repaints_;               // a grab on another thread asks for its repaint here
};

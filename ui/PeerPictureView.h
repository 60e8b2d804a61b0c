#pragma once
// The picture area of the peer video window: paints the newest decoded
// peer frame unscaled, or the placeholder picture 133 stretched to its size
// when there is none, with rounded corners.
//
// ShowFrame is called on the video receive thread (and with 0 on the UI
// thread); painting runs on the UI thread. The current frame and its pixels
// are used only under the frame lock, which the peer video stream also
// holds while its decoder rewrites the frame block.

#include <QWidget>
#include <mutex>

#include "platform/QueuedCalls.h"
#include "ui/RoundedRegion.h"
#include "video/DibBuffer.h"
#include "video/PictureView.h"

class PeerPictureView : public QWidget, public RoundedRegion, public PictureView {
  public:
    static constexpr int kPlaceholderBitmap = 133;

    PeerPictureView() = default;

    // Becomes a child of parent at (0, 0, 0, 0) and loads the placeholder.
    // Returns 1.
    int Create(QWidget* parent, int id);
    // The lock the decoder holds while writing frames (default: the view's own).
    void SetFrameLock(std::mutex* frameLock) { frameLock_ = frameLock ? frameLock : &ownLock_; }

    void ShowFrame(BlockHandle frame) override;
    QWidget* WindowHandle() override { return this; }

    int ControlId() const { return id_; }
    // Whether a frame is held (else the placeholder is painted).
    bool HoldsFrame();
    // Saves the frame held now as a bitmap file of bottom-up 24-bit rows
    // (32-bit frames are converted); 0 when no frame is held. The decoder
    // cannot write the frame while it is saved.
    int SaveFrame(const std::string& name);
    const DibBuffer& Placeholder() const { return placeholder_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int id_ = 0;
    DibBuffer placeholder_;
    std::mutex ownLock_;
    std::mutex* frameLock_ = &ownLock_;
    DibBuffer current_;     // guarded by *frameLock_
    QueuedCalls repaints_;  // the receive thread asks for its repaint here
};

#pragma once
// The peer's picture: a borderless child of the main window, a 5-pixel
// skinned frame (bitmap 1031) around the picture view, always 10 pixels
// larger than the peer's video stream (176 x 144 before the first one),
// with rounded corners. It owns the incoming stream (decoder and buffers)
// and forwards the video channel's StartStream, ReceiveFrame and StopStream
// to it.
//
// UI thread, except ReceiveFrame (video receive thread), which reaches only
// the stream and, through it, the picture view.

#include <QWidget>

#include "ui/PeerPictureView.h"
#include "ui/RoundedRegion.h"
#include "video/DibBuffer.h"
#include "video/PeerVideoSink.h"
#include "video/PeerVideoStream.h"

class PeerVideoWindow : public QWidget, public RoundedRegion, public PeerVideoSink {
  public:
    static constexpr int kSkinBitmap = 1031;
    static constexpr int kViewId = 100;

    PeerVideoWindow();
    ~PeerVideoWindow() override;

    // Becomes a child of parent, creates the picture view and sizes itself
    // to the picture. Returns 1.
    int Create(QWidget* parent);

    int OuterWidth() const { return outerWidth_; }
    int OuterHeight() const { return outerHeight_; }
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }

    int StartStream(const StreamFormat& format) override;
    void ReceiveFrame(const unsigned char* payload, std::uint32_t length) override;
    void StopStream() override;
    void ShowPeerWindow() override { show(); }

    QWidget* WindowHandle() override { return this; }
    // Saves the picture shown now as the bitmap file name; nothing without a frame.
    int SaveSnapshot(const std::string& name) { return view_.SaveFrame(name); }
    PeerPictureView& View() { return view_; }
    PeerVideoStream& Stream() { return stream_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void ResizeToPicture();

    DibBuffer frameSkin_;
    int outerWidth_ = 0;                                   // pixels, UI thread
    int outerHeight_ = 0;                                  // pixels, UI thread
    int pictureWidth_ = PeerVideoStream::kInitialWidth;    // pixels, UI thread
    int pictureHeight_ = PeerVideoStream::kInitialHeight;  // pixels, UI thread
    PeerPictureView view_;
    PeerVideoStream stream_;  // after the view: it shows frames in the view
};

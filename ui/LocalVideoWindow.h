#pragma once
// The user's own camera picture: a small borderless pop-up owned by the
// main window, titled "내 비디오" on a painted tab, with a pin button (1032)
// and a close button (1033) on its top edge and the camera's preview inside
// a skinned frame. It holds the camera: OpenCapture opens the driver named
// in the settings, agrees on a format and a size (asking the user when the
// camera's size is not the one asked for), and the video channel grabs its
// frames through LocalVideoSource.
//
// UI thread, except GrabFrame and the capture-ready flag and picture size,
// which the video channel's capture and compress threads read; those
// change only while the channel's threads are stopped.

#include <QWidget>
#include <QtGlobal>
#include <atomic>
#include <memory>

#include "platform/MessageTarget.h"
#include "ui/CapturePropertyDialog.h"
#include "ui/SkinButton.h"
#include "ui/SkinFrame.h"
#include "video/DibBuffer.h"
#include "video/LocalVideoSource.h"

class CaptureDriverCatalog;
class CapturePropertyDialogs;
class CaptureWindow;

class LocalVideoWindow : public QWidget, public MessageTarget, public LocalVideoSource {
  public:
    static constexpr int kPinButton = 1032;
    static constexpr int kCloseButton = 1033;
    // Told when the camera cannot be opened, and when the open one goes
    // (interface texts, shown through text::Tr).
    static constexpr const char* kDeviceNotFound = QT_TRANSLATE_NOOP("kovany", "캡처 장치를 찾을 수 없습니다.");
    static constexpr const char* kDeviceErrorCaption = QT_TRANSLATE_NOOP("kovany", "에러!");

    LocalVideoWindow();
    ~LocalVideoWindow() override;

    // Sets the window up hidden, owned by owner; close requests go to
    // mainWindow as command 1001. Returns 1.
    int Create(QWidget* owner, MessageTarget* mainWindow);

    // Opens the camera; returns the capture-ready flag. The camera must be closed.
    int OpenCapture();
    // Releases the camera if open and hides the window.
    void CloseCapture();

    int CaptureReady() const override { return captureReady_.load(); }
    int PictureWidth() const override { return pictureWidth_.load(); }
    int PictureHeight() const override { return pictureHeight_.load(); }
    int RequestedWidth() const { return requestedWidth_; }
    int RequestedHeight() const { return requestedHeight_; }
    int Pinned() const { return pinned_; }
    // 1 when the camera named in the settings is listed (plugged in).
    int CameraListed() const;
    BlockHandle GrabFrame(int update) override;
    void SetPreview(int on) override;

    long OnMessage(unsigned message, WParam wParam, LParam lParam) override;

    // Tests open cameras from their own catalog and answer the property
    // dialogs themselves; both must outlive the open camera.
    void UseCaptureDrivers(const CaptureDriverCatalog* catalog, CapturePropertyDialogs* dialogs);
    // The open camera (null while closed).
    const CaptureWindow* Capture() const { return capture_.get(); }
    const SkinFrame& Frame() const { return frame_; }
    const SkinButton& CloseButton() const { return closeButton_; }
    const SkinButton& PinButton() const { return pinButton_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int NegotiateSize();
    void ChooseFormat();
    void LayOut();
    void TogglePin();
    void PostCloseRequest();
    void ReleaseCapture();

    CapturePropertyDialog propertyDialog_;
    const CaptureDriverCatalog* catalog_;
    CapturePropertyDialogs* dialogs_;
    QRegion captureRegion_;
    SkinFrame frame_;
    QWidget* owner_ = nullptr;
    MessageTarget* mainWindow_ = nullptr;
    std::unique_ptr<CaptureWindow> capture_;  // set and reset on the UI thread while no grab runs
    DibBuffer skin_;
    SkinButton closeButton_;
    SkinButton pinButton_;
    int pinned_ = 0;
    // Written on the UI thread; read by the video channel's threads.
    std::atomic<int> captureReady_{0};
    std::atomic<int> pictureWidth_{0};   // pixels
    std::atomic<int> pictureHeight_{0};  // pixels
    int requestedWidth_ = 0;             // pixels
    int requestedHeight_ = 0;            // pixels
    QPoint dragOffset_;                  // where a manual drag took hold
    bool dragging_ = false;
};

#pragma once
// One capture driver and its preview window, with the members the local
// video window uses: open a driver by its description, agree on a format,
// run the preview, grab frames and hand out the current one.
//
// The current frame is a block of the block store holding a packed 24-bit
// bottom-up bitmap (header, pixels) in the current format; the capture
// window owns it, users attach views. UpdateFrame and GetFrame may be called
// from the video channel's threads; everything else runs on the UI thread
// while those threads are stopped. The UI thread never waits for the camera.

#include <QRect>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/BlockStore.h"
#include "video/BitmapInfo.h"
#include "video/capture/CaptureDriver.h"

class CaptureDriverCatalog;
class CapturePreview;
class CapturePropertyDialogs;
class QWidget;

class CaptureWindow {
  public:
    CaptureWindow(const CaptureDriverCatalog& catalog, CapturePropertyDialogs* dialogs);
    ~CaptureWindow();
    CaptureWindow(const CaptureWindow&) = delete;
    CaptureWindow& operator=(const CaptureWindow&) = delete;

    // Opens the driver listed under driverName (the first listed one when
    // the name is empty; nothing when it is not listed) and creates the preview window as a
    // child of parent at rect. Nonzero on success.
    int AllocDevice(QWidget* parent, const QRect& rect, const std::string& driverName);
    void FreeDevice();

    int SetFormat(const BitmapInfoHeader* format);
    int GetFormat(BitmapInfoHeader* format) const;
    int CheckFormat() const;
    int HasProperty(int kind) const;
    // Runs the driver's dialog of that kind; returns once the user has
    // closed it, with the chosen size in effect.
    void ShowPropertyDlg(int kind);
    // (-1, 0) stops the preview; (period, 1) redraws a new frame every
    // period milliseconds (at least kMinPreviewPeriod).
    void SetPreviewMode(int periodMs, int on);
    // Nonzero update grabs the newest frame into the frame block. On a
    // worker it first waits up to kWorkerFrameWaitMs for a new one, so a
    // stopping worker is never held longer; on the UI thread it takes what
    // the camera has (the last frame stays when nothing new came).
    void UpdateFrame(int update);
    BlockHandle GetFrame() const;
    // lost runs once, on a thread of the driver's, when the open camera has
    // gone (unplugged). Set after AllocDevice.
    void OnDeviceLost(std::function<void()> lost);
    QWidget* GetHwnd() const;

    // The period last asked of SetPreviewMode (ms), and the one in effect
    // (0 while the preview is off).
    int PreviewPeriod() const { return previewPeriod_; }
    int PreviewInterval() const;
    static constexpr int kMinPreviewPeriod = 33;
    static constexpr int kWorkerFrameWaitMs = 50;

  private:
    int ReallocateFrame();
    // The preview's own grab, skipped while a worker grabs often enough:
    // the worker's frames repaint the preview already, and a second grab
    // would only make the camera (the test pattern draws on demand) work twice.
    void PreviewTick();

    const CaptureDriverCatalog& catalog_;
    CapturePropertyDialogs* dialogs_;
    std::unique_ptr<CaptureDriver> driver_;  // UI thread; Capture under frameLock_
    CapturePreview* preview_ = nullptr;      // child widget of the parent, UI thread
    // Guards the frame's pixels: grabs (any thread) against each other and
    // against the preview's painting (UI thread).
    std::mutex frameLock_;
    BlockHandle frame_ = 0;                                        // set on the UI thread while no grab runs
    int previewPeriod_ = 0;                                        // UI thread
    const std::thread::id uiThread_ = std::this_thread::get_id();  // the creating thread
    std::atomic<std::int64_t> lastWorkerFrameMs_{-1};              // steady clock; written by workers
};

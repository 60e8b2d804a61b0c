#include "video/capture/CaptureWindow.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "video/capture/CaptureDriverCatalog.h"
#include "video/capture/CapturePreview.h"
#include "video/capture/CapturePropertyDialogs.h"

namespace {
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

CaptureWindow::CaptureWindow(const CaptureDriverCatalog& catalog, CapturePropertyDialogs* dialogs)
    : catalog_(catalog), dialogs_(dialogs) {}

CaptureWindow::~CaptureWindow() { FreeDevice(); }

int CaptureWindow::AllocDevice(QWidget* parent, const QRect& rect, const std::string& driverName) {
    FreeDevice();
    driver_ = catalog_.Open(driverName);
    if (!driver_) return 0;
    if (!ReallocateFrame()) {
        driver_.reset();
        return 0;
    }
    preview_ = new CapturePreview(parent, frameLock_, [this] { PreviewTick(); });
    preview_->setGeometry(rect);
    preview_->SetFrame(frame_);
    preview_->show();
    return 1;
}

void CaptureWindow::FreeDevice() {
    delete preview_;
    preview_ = nullptr;
    driver_.reset();
    blockstore::Free(frame_);
    frame_ = 0;
    previewPeriod_ = 0;
}

// A block for one frame of the current format, its header filled in.
int CaptureWindow::ReallocateFrame() {
    BitmapInfoHeader format = driver_->Format();
    BlockHandle block = blockstore::Alloc(sizeof(BitmapInfoHeader) + format.biSizeImage, true);
    if (!block) return 0;
    std::memcpy(blockstore::Lock(block), &format, sizeof format);
    blockstore::Unlock(block);
    std::lock_guard<std::mutex> lock(frameLock_);
    blockstore::Free(frame_);
    frame_ = block;
    if (preview_) preview_->SetFrame(frame_);
    return 1;
}

int CaptureWindow::SetFormat(const BitmapInfoHeader* format) {
    if (!driver_ || !format) return 0;
    int result = driver_->SetFormat(*format);
    ReallocateFrame();
    return result;
}

int CaptureWindow::GetFormat(BitmapInfoHeader* format) const {
    if (!driver_ || !format) return 0;
    *format = driver_->Format();
    return 1;
}

int CaptureWindow::CheckFormat() const { return driver_ ? driver_->CheckFormat() : 0; }

int CaptureWindow::HasProperty(int kind) const { return driver_ ? driver_->HasProperty(kind) : 0; }

void CaptureWindow::ShowPropertyDlg(int kind) {
    if (!driver_ || !dialogs_) return;
    BitmapInfoHeader format = driver_->Format();
    CaptureProperties properties;
    properties.kind = kind;
    properties.current = {format.biWidth, format.biHeight};
    properties.sizes = driver_->FrameSizes();
    properties.details = driver_->Details();
    FrameSize chosen = properties.current;
    if (!dialogs_->Show(properties, chosen) || chosen == properties.current) return;
    format.biWidth = chosen.width;
    format.biHeight = chosen.height;
    SetFormat(&format);
}

void CaptureWindow::SetPreviewMode(int periodMs, int on) {
    if (!preview_) return;
    if (!on) {
        preview_->StopPreview();
        return;
    }
    previewPeriod_ = periodMs;
    // A grab that takes no time (the test pattern) must not turn the
    // preview into a busy loop on the UI thread, and a driver that draws on
    // demand runs at its own preview pace.
    preview_->StartPreview(std::max({periodMs, int(kMinPreviewPeriod), driver_->OwnPreviewPeriodMs()}));
}

void CaptureWindow::UpdateFrame(int update) {
    if (!update || !driver_ || !frame_) return;
    const bool onWorker = std::this_thread::get_id() != uiThread_;
    // Outside the frame lock: the preview goes on painting while a worker
    // waits for the camera.
    if (onWorker) driver_->WaitForFrame(kWorkerFrameWaitMs);
    int fresh = 0;
    {
        std::lock_guard<std::mutex> lock(frameLock_);
        auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(frame_));
        if (!header) return;
        fresh = driver_->Capture(reinterpret_cast<unsigned char*>(header) + header->biSize);
        blockstore::Unlock(frame_);
    }
    if (fresh && onWorker) lastWorkerFrameMs_.store(SteadyMs());
    // Only a new frame is worth a repaint.
    if (fresh && preview_) preview_->FrameChanged();
}

void CaptureWindow::PreviewTick() {
    const std::int64_t last = lastWorkerFrameMs_.load();
    if (last >= 0 && preview_ && SteadyMs() - last < preview_->Interval()) return;
    UpdateFrame(1);
}

int CaptureWindow::PreviewInterval() const { return preview_ ? preview_->Interval() : 0; }

BlockHandle CaptureWindow::GetFrame() const { return frame_; }

void CaptureWindow::OnDeviceLost(std::function<void()> lost) {
    if (driver_) driver_->OnLost(std::move(lost));
}

QWidget* CaptureWindow::GetHwnd() const { return preview_; }

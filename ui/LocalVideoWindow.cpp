#include "ui/LocalVideoWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <chrono>

#include "platform/InterfaceText.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "ui/ClosingKeyFilter.h"
#include "ui/SkinPainter.h"
#include "video/capture/CaptureDriverCatalog.h"
#include "video/capture/CaptureWindow.h"

namespace {

const char* const kTitle = QT_TRANSLATE_NOOP("kovany", "내 비디오");
const char* const kDeviceUnusable = QT_TRANSLATE_NOOP("kovany", "캡쳐 장치를 사용할 수 없읍니다..");
const char* const kTooLarge = QT_TRANSLATE_NOOP("kovany", "화상의 크기가 너무 큽니다. 조정하시겠습니까?");
const char* const kAdjustSize = QT_TRANSLATE_NOOP("kovany", "화상 크기를 조정해 주십시요. 조정하시겠읍니까?");

constexpr int kMaxWidth = 352;
constexpr int kMaxHeight = 288;
// A fresh installation has no size in its settings yet: it asks for the
// normal picture size.
constexpr int kNormalWidth = 176;
constexpr int kNormalHeight = 144;

constexpr ColourRef kTabColour = 0xE6AA96;

// Formats tried in order: the first one whose compression the camera then
// reports is kept.
struct Candidate {
    std::uint16_t bitCount;
    std::uint32_t compression;
};
constexpr Candidate kCandidates[] = {
    {24, kBiRgb},
    {16, kBiRgb},
    {16, MakeFourcc('I', '4', '2', '0')},
    {16, MakeFourcc('Y', 'V', '1', '2')},
    {9, MakeFourcc('Y', 'V', 'U', '9')},
};

BitmapInfoHeader CandidateFormat(const Candidate& candidate, int width, int height) {
    BitmapInfoHeader format{};
    format.biSize = sizeof(BitmapInfoHeader);
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = candidate.bitCount;
    format.biCompression = candidate.compression;
    format.biSizeImage = static_cast<std::uint32_t>(candidate.bitCount * width * height / 8);
    return format;
}

std::uint32_t MilliTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

LocalVideoWindow::LocalVideoWindow() : catalog_(&CaptureDriverCatalog::System()), dialogs_(&propertyDialog_) {}

LocalVideoWindow::~LocalVideoWindow() { CloseCapture(); }

int LocalVideoWindow::Create(QWidget* owner, MessageTarget* mainWindow) {
    mainWindow_ = mainWindow;
    owner_ = owner;
    captureReady_ = 0;
    skin_.LoadResourceBitmap(kMainSkinBitmap);
    setParent(owner, Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(text::TrQ(kTitle));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The buttons' tips show also while another window is active, as on
    // the main window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    closeButton_.Bind(kCloseButton, this, 16, 15);
    closeButton_.move(202, 4);
    pinButton_.Bind(kPinButton, this, 22, 16);
    pinButton_.move(6, 4);
    pinButton_.SetLatching(1);
    frame_.Create(this);
    return 1;
}

void LocalVideoWindow::UseCaptureDrivers(const CaptureDriverCatalog* catalog, CapturePropertyDialogs* dialogs) {
    catalog_ = catalog ? catalog : &CaptureDriverCatalog::System();
    dialogs_ = dialogs ? dialogs : &propertyDialog_;
}

int LocalVideoWindow::OpenCapture() {
    PictureSize requested = SettingsStore::ReadPictureSize();
    if (requested.width <= 0 || requested.height <= 0) requested = {kNormalWidth, kNormalHeight};
    requestedWidth_ = requested.width;
    requestedHeight_ = requested.height;

    std::string driverName;
    SettingsStore::ReadText(settings::kUserInfo, "CAPTUREDRIVER", driverName);
    capture_ = std::make_unique<CaptureWindow>(*catalog_, dialogs_);
    if (!capture_->AllocDevice(&frame_, QRect(0, 0, requestedWidth_, requestedHeight_), driverName)) {
        ShowMessageBox(text::Tr(kDeviceNotFound), text::Tr(kDeviceErrorCaption), MessageIcon::Error);
        capture_.reset();
        return 0;
    }
    capture_->OnDeviceLost([mainWindow = mainWindow_] { PostMessageTo(mainWindow, wm::kCaptureLost, 0, 0); });
    ChooseFormat();
    if (NegotiateSize()) {
        show();
        captureReady_ = 1;
        SetPreview(1);
        return 1;
    }
    ReleaseCapture();
    hide();
    return 0;
}

void LocalVideoWindow::ChooseFormat() {
    BitmapInfoHeader reported{};
    for (const Candidate& candidate : kCandidates) {
        BitmapInfoHeader format = CandidateFormat(candidate, requestedWidth_, requestedHeight_);
        capture_->SetFormat(&format);
        capture_->GetFormat(&reported);
        if (reported.biCompression == candidate.compression) return;
    }
}

int LocalVideoWindow::NegotiateSize() {
    bool asked = false;
    for (;;) {
        BitmapInfoHeader format{};
        capture_->GetFormat(&format);
        int w = format.biWidth;
        int h = format.biHeight;
        bool fits = w <= kMaxWidth && h <= kMaxHeight;
        if ((asked && fits) || (fits && w == requestedWidth_ && h == requestedHeight_)) {
            requestedWidth_ = w;
            requestedHeight_ = h;
            Post(wm::kCaptureLayout, 0, 0);
            return capture_->CheckFormat();
        }
        MessageAnswer answer =
            fits ? ShowMessageBox(text::Tr(kAdjustSize), text::Tr(QT_TRANSLATE_NOOP("kovany", "에러.")),
                                  MessageIcon::None, MessageButtons::YesNo)
                 : ShowMessageBox(text::Tr(kTooLarge), text::Tr(QT_TRANSLATE_NOOP("kovany", "에러")), MessageIcon::None,
                                  MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) {
            ShowMessageBox(text::Tr(kDeviceUnusable), text::Tr(QT_TRANSLATE_NOOP("kovany", "에러!")),
                           MessageIcon::Error);
            return 0;
        }
        int kind = capture_->HasProperty(1) ? 1 : capture_->HasProperty(2) ? 2 : 0;
        capture_->ShowPropertyDlg(kind);
        asked = true;
    }
}

void LocalVideoWindow::SetPreview(int on) {
    if (!capture_) return;
    capture_->SetPreviewMode(-1, 0);
    if (!on) return;
    std::uint32_t start = MilliTicks();
    capture_->UpdateFrame(1);
    std::uint32_t elapsed = MilliTicks() - start;
    capture_->SetPreviewMode(static_cast<int>(elapsed), 1);
}

int LocalVideoWindow::CameraListed() const {
    std::string driverName;
    SettingsStore::ReadText(settings::kUserInfo, "CAPTUREDRIVER", driverName);
    std::vector<std::string> listed = catalog_->Descriptions();
    if (driverName.empty()) return listed.empty() ? 0 : 1;
    return std::find(listed.begin(), listed.end(), driverName) != listed.end() ? 1 : 0;
}

BlockHandle LocalVideoWindow::GrabFrame(int update) {
    // capture_ changes only on the UI thread while the channel's threads,
    // which call this, are stopped.
    if (!capture_) return 0;
    if (update) capture_->UpdateFrame(update);
    return capture_->GetFrame();
}

void LocalVideoWindow::CloseCapture() {
    if (capture_) {
        captureReady_ = 0;
        ReleaseCapture();
    }
    hide();
}

void LocalVideoWindow::ReleaseCapture() {
    capture_->FreeDevice();
    capture_.reset();
}

long LocalVideoWindow::OnMessage(unsigned message, WParam wParam, LParam) {
    if (message == wm::kCaptureLayout) {
        LayOut();
    } else if (message == wm::kCommand && wParam == kPinButton) {
        TogglePin();
    } else if (message == wm::kCommand && wParam == kCloseButton) {
        PostCloseRequest();
    }
    return 0;
}

void LocalVideoWindow::LayOut() {
    int w = requestedWidth_;
    int h = requestedHeight_;
    if (captureReady_ && capture_) {
        BitmapInfoHeader format{};
        capture_->GetFormat(&format);
        w = format.biWidth;
        h = format.biHeight;
        QPoint corner = CentreIn({0, 0, w + 10, h + 10}, w, h);
        if (QWidget* preview = capture_->GetHwnd()) {
            preview->setGeometry(corner.x(), corner.y(), w, h);
            preview->show();
            preview->clearMask();
            captureRegion_ = RoundedRegion::RoundRectRegion({0, 0, w + 1, h + 1}, 16, 16);
            preview->setMask(captureRegion_);
        }
    }
    pictureWidth_ = w;
    pictureHeight_ = h;
    frame_.setGeometry(5, 25, w + 10, h + 10);
    resize(w + 20, h + 40);
    closeButton_.move(w - 4, 4);
    update();
}

void LocalVideoWindow::TogglePin() {
    pinned_ = !pinned_;
    if (!pinned_ || !owner_) return;
    QRect main = owner_->frameGeometry();
    move(main.x() + main.width() + 1, main.y());
}

void LocalVideoWindow::PostCloseRequest() { PostMessageTo(mainWindow_, wm::kCommand, cmd::kToggleLocalVideo, 0); }

void LocalVideoWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSkinnedWindow(painter, skin_, {0, 0, width(), height()}, kTabColour, text::TrQ(kTitle));
}

// A close request never destroys the window: while the camera is open it
// asks the main window to hide it.
void LocalVideoWindow::closeEvent(QCloseEvent* event) {
    if (captureReady_) PostCloseRequest();
    event->ignore();
}

void LocalVideoWindow::keyPressEvent(QKeyEvent* event) {
    if (ClosingKeyFilter::IsClosingKey(event->key())) return;
    QWidget::keyPressEvent(event);
}

// The window is dragged by any point that is not a button: by the window
// manager when it offers that, else by following the mouse.
void LocalVideoWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void LocalVideoWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void LocalVideoWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

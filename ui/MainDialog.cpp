#include "ui/MainDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "call/CallStatus.h"
#include "platform/AsyncSocket.h"
#include "platform/InterfaceText.h"
#include "platform/LauncherLink.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "res/StringTable.h"
#include "ui/CommandLine.h"
#include "ui/ConnectDialog.h"
#include "ui/LocalVideoWindow.h"
#include "ui/PeerVideoWindow.h"
#include "ui/SettingsDialog.h"
#include "ui/SnapshotName.h"
#include "ui/SocketFailureText.h"
#include "video/DriverMessages.h"
#include "wire/PacketHeader.h"

namespace {

const char* const kTitle = "Kovany Video Phone";
const char* const kErrorCaption = QT_TRANSLATE_NOOP("kovany", "에러");
const char* const kNoticeCaption = QT_TRANSLATE_NOOP("kovany", "알림");
const char* const kPeerHungUp = QT_TRANSLATE_NOOP("kovany", "상대방이 연결을 끊었읍니다.");
const char* const kConnectFailed = QT_TRANSLATE_NOOP("kovany", "연결에 실패했습니다.");
const char* const kCallRefused = QT_TRANSLATE_NOOP("kovany", "상대방이 통화를 거부했습니다.");
const char* const kAudioDeviceFailed = QT_TRANSLATE_NOOP("kovany", "Audio Device를 열수 없읍니다.");
const char* const kBusyNoConnect = QT_TRANSLATE_NOOP("kovany", "통화 중에는 연결할 수 없습니다.");
const char* const kDeviceStartingText = QT_TRANSLATE_NOOP("kovany", "장치 초기화중..");
const char* const kRequestCaption = QT_TRANSLATE_NOOP("kovany", "통화 요청");
const char* const kRequestQuestion =
    QT_TRANSLATE_NOOP("kovany", "%s님으로부터 통화 요청이 왔습니다. \n허락하시겠습니까?");

// Margins of the main window around the peer video window.
constexpr int kExtraWidth = 40;
constexpr int kExtraHeight = 110;
constexpr int kPeerTop = 25;

// The widest a caller's name is shown in the question, in pixels: a longer
// one is cut with an ellipsis, so no name can widen the box.
constexpr int kMaxNameWidth = 300;

// No call is being placed, confirmed or held.
bool NoCall() {
    int state = CallStatus::Instance().State();
    return state == display::kWaiting || state == display::kNotWaiting;
}

std::string FormatQuestion(const std::string& peerName) {
    QString name = QFontMetrics(QApplication::font("QMessageBox"))
                       .elidedText(QString::fromStdString(peerName), Qt::ElideRight, kMaxNameWidth);
    std::string question = text::Tr(kRequestQuestion);
    question.replace(question.find("%s"), 2, name.toStdString());
    return question;
}

}  // namespace

MainDialog::MainDialog(std::string commandLine)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint),
      panels_(*this),
      commandLine_(std::move(commandLine)),
      localVideo_(std::make_unique<LocalVideoWindow>()),
      // The dialogs open centred on this window, where the user looks.
      runSettings_([this] { return SettingsDialog::Run(this) == SettingsDialog::kOk; }) {
    Initialise();
}

MainDialog::~MainDialog() {
    // The channels' threads use the two windows: stop them before the
    // windows go, and leave no dangling window in the call status.
    callManager_.StopMedia();
    callManager_.Control().Close();
    localVideo_->CloseCapture();
    CallStatus::Instance().RegisterVideoWindows(nullptr, nullptr);
    CallStatus::Instance().RegisterNotifyWindows(nullptr, nullptr, nullptr);
}

void MainDialog::Initialise() {
    CallStatus& status = CallStatus::Instance();
    peerVideo_ = new PeerVideoWindow();
    status.RegisterVideoWindows(localVideo_.get(), peerVideo_);
    MessageTarget* statusWindow = panels_.StatusWindow();
    status.RegisterNotifyWindows(statusWindow, statusWindow, statusWindow);

    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/000.png")));
    panels_.CreateSkinAndExitButton();

    peerVideo_->Create(this);
    panels_.CreatePanels(this);
    SetLocalVideoShown(0);
    localVideo_->Create(this, this);

    move(300, 200);
    SizeToPeerWindow();
    show();

    Send(wm::kDisplayState, display::kWaiting, 0);
    status.SetVideoFlags(0, true);
    status.SetAudioFlags(0, true);

    Post(wm::kCommand, cmd::kApplyVideoSwitch, 0);

    callManager_.Audio().SetNotifyTarget(this, wm::kVoiceSocket);
    ApplyVoiceSwitch();
    InterpretCommandLine();
}

void MainDialog::SizeToPeerWindow() {
    resize(peerVideo_->OuterWidth() + kExtraWidth, peerVideo_->OuterHeight() + kExtraHeight);
}

void MainDialog::InterpretCommandLine() {
    if (commandLine_.empty()) {
        WaitForCalls();
        return;
    }
    CommandLine line = CommandLine::Parse(commandLine_);
    launcher_ = LauncherLink::Find(line.launcher);
    if (launcher_) launcher_->Notify(wm::kLauncherOpened, static_cast<std::intptr_t>(winId()));
    if (line.address.empty()) {
        // A launcher that starts a waiting copy has arranged its call with
        // this side's user: that call is answered without asking.
        callManager_.SetAutoMode(launcher_ ? 1 : 0);
        WaitForCalls();
        return;
    }
    addressToCall_ = line.address;
    callManager_.SetAutoMode(1);
    Post(wm::kCommand, cmd::kCallAddress, 0);
}

void MainDialog::ApplyVoiceSwitch() {
    bool wanted = SettingsStore::ReadNumber(settings::kUserInfo, "UseAudio") == 0;
    if (wanted && !voiceOn_) {
        if (callManager_.Audio().VoiceOn()) {
            voiceOn_ = 1;
        } else {
            ShowNotice(text::Tr(kAudioDeviceFailed), kErrorCaption, MessageIcon::Error);
        }
    } else if (!wanted && voiceOn_) {
        voiceOn_ = 0;
        callManager_.Audio().VoiceOff();
    }
}

// The camera's own state (open or not) is kept apart from the window's
// visibility: command 1001 only hides or shows the window, and the switch
// never opens a camera that is already open.
void MainDialog::ApplyVideoSwitch() {
    bool wanted = SettingsStore::ReadNumber(settings::kUserInfo, "UseVideo") == 0;
    PictureSize size = SettingsStore::ReadPictureSize();
    if (wanted) {
        if (localVideo_->CaptureReady() && lastCapture_ != size) CloseLocalVideo();
        if (!localVideo_->CaptureReady()) OpenLocalVideo(size);
        if (!localVideo_->CaptureReady()) {
            SettingsStore::WriteNumber(settings::kUserInfo, "UseVideo", 1);
            wanted = false;
        }
    }
    if (!wanted && localVideo_->CaptureReady()) StopOwnVideo();
    // The device text gives way to the connection's: a call goes on.
    panels_.ShowDisplayStateText();
    if (wanted) callManager_.Video().UpdateQuality();
    BringToFront();
}

void MainDialog::OpenLocalVideo(const PictureSize& size) {
    panels_.ShowStatusText(text::Tr(kDeviceStartingText));
    localVideo_->OpenCapture();
    if (!localVideo_->CaptureReady()) return;
    lastCapture_ = size;
    SetLocalVideoShown(1);
    QRect main = frameGeometry();
    localVideo_->Send(wm::kCaptureLayout, 0, 0);
    int localWidth = localVideo_->frameGeometry().width();
    int x = main.left() > localWidth ? main.left() - localWidth : main.right() + 1;
    localVideo_->move(x, main.top());
    localVideo_->show();
    PictureSize requested{localVideo_->RequestedWidth(), localVideo_->RequestedHeight()};
    if (requested != lastCapture_) lastCapture_ = requested;
    SettingsStore::WriteNumber(settings::kSizeInfo, "ImageSize", lastCapture_.width > 176 ? 1 : 0);
    callManager_.Video().ResumeVideo();
    if (callManager_.IsConnected()) CallStatus::Instance().SetVideoFlags(media::kOwnSent, true);
}

void MainDialog::CloseLocalVideo() {
    callManager_.Video().PauseVideo();
    localVideo_->CloseCapture();
    localVideo_->hide();
    SetLocalVideoShown(0);
}

// Button 1001 looks pressed-in exactly while the window is on the screen,
// whatever showed or hid it.
void MainDialog::SetLocalVideoShown(int shown) {
    localVideoShown_ = shown;
    panels_.ShowLocalVideoLook(shown);
}

void MainDialog::StopOwnVideo() {
    if (callManager_.Video().IsActive()) {
        callManager_.SendIfConnected(msg::kPeerVideoOff);
        CallStatus::Instance().SetVideoFlags(media::kOwnSent, false);
    }
    CloseLocalVideo();
}

// An unplugged camera: the user is told once and the video switch stays as
// the user set it, so the camera is looked for again at the next call.
void MainDialog::OnCameraLost() {
    if (!localVideo_->CaptureReady()) return;
    trace::Line("the camera has gone: video not sent");
    StopOwnVideo();
    cameraLost_ = true;
    ShowNotice(text::Tr(LocalVideoWindow::kDeviceNotFound), LocalVideoWindow::kDeviceErrorCaption, MessageIcon::Error);
}

// Quietly while the camera is still away: the user has been told.
void MainDialog::ReopenLostCamera() {
    if (!cameraLost_ || localVideo_->CaptureReady() || !localVideo_->CameraListed()) return;
    cameraLost_ = false;
    ApplyVideoSwitch();
}

void MainDialog::BringToFront() {
    raise();
    activateWindow();
}

void MainDialog::FitToPeerPicture(int width, int height) {
    if (fittedPicture_ == PictureSize{width, height}) return;
    fittedPicture_ = {width, height};
    SizeToPeerWindow();
}

void MainDialog::ListenOrClose() {
    if (callManager_.AutoMode() == 0) {
        WaitForCalls();
    } else if (notice_.IsOpen()) {
        closeAfterNotice_ = true;  // the user reads how the call ended first
    } else {
        Post(wm::kClose, 0, 0);
    }
}

// The display says at once when nothing listens, before anything reads it
// as waiting; the failure's code, posted, brings the box that tells why.
void MainDialog::WaitForCalls() {
    callManager_.Listen(this);
    const ControlChannel& control = callManager_.Control();
    if (!control.IsListening() && !control.IsConnected()) Send(wm::kDisplayState, display::kNotWaiting, 0);
}

// Notices never block a window; a newer one replaces the one on the screen.
void MainDialog::ShowNotice(const std::string& text, const char* caption, MessageIcon icon) {
    notice_ = OpenMessageBox(text, text::Tr(caption), icon, MessageButtons::Ok, [this](MessageAnswer) {
        if (closeAfterNotice_) Post(wm::kClose, 0, 0);
    });
}

long MainDialog::OnMessage(unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case wm::kCommand:
            return OnCommand(static_cast<int>(wParam));
        case wm::kClose:
            OnClose();
            return 0;
        case wm::kCaptureLost:
            OnCameraLost();
            return 0;
        case wm::kDisplayState:
            return OnDisplayState(static_cast<int>(wParam));
        case wm::kControlMessage:
            // A connection that has been closed may have left messages queued;
            // acting on them would start a call that no longer exists.
            if (!callManager_.IsFromCurrentCall(lParam)) return 0;
            return OnControlMessage(static_cast<std::uint32_t>(wParam));
        case wm::kControlEvent:
            return OnControlEvent(static_cast<int>(wParam), static_cast<int>(lParam));
        case wm::kVideoNotice:
            return OnVideoNotice(static_cast<int>(wParam));
        case wm::kAudioNotice:
            return OnAudioNotice(static_cast<int>(wParam));
        case wm::kVoiceSocket:
            return callManager_.Audio().OnSocketNotify(wParam, lParam);
        case wm::kVideoSocket:
            callManager_.Video().OnSocketEvent(wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

long MainDialog::OnCommand(int id) {
    switch (id) {
        case cmd::kToggleLocalVideo:
            if (localVideoShown_) {
                SetLocalVideoShown(0);
                localVideo_->hide();
            } else if (localVideo_->CaptureReady()) {
                SetLocalVideoShown(1);
                localVideo_->show();
            }
            break;
        case cmd::kTogglePeerVideo:
            if (peerVideo_->isVisible()) {
                peerVideo_->hide();
            } else {
                peerVideo_->move((width() - peerVideo_->OuterWidth()) / 2, kPeerTop);
                peerVideo_->show();
            }
            break;
        case cmd::kCallAddress:
            addressGiven_ = false;
            return CallAddress();
        case cmd::kHangUp:
            callManager_.SendIfConnected(msg::kHangUp);
            callManager_.StopMedia();
            callManager_.EndCall();
            break;
        case cmd::kSettings: {
            if (!CommandAvailable(cmd::kSettings) || !runSettings_) return 0;
            if (!runSettings_()) break;
            callManager_.SetLineSpeed(SettingsStore::LineSpeed());
            PictureSize size = SettingsStore::ReadPictureSize();
            callManager_.SetPictureSize(size.width, size.height);
            ApplyVideoSwitch();
            ApplyVoiceSwitch();
            // What kept this side from waiting may be gone now: try again.
            if (CallStatus::Instance().State() == display::kNotWaiting) {
                Send(wm::kDisplayState, display::kWaiting, 0);
                WaitForCalls();
            }
            break;
        }
        case cmd::kExit:
            Post(wm::kClose, 0, 0);
            break;
        case cmd::kConnectDialog:
            // A call under way is never replaced: no dialog, nothing stored,
            // and the user is told why.
            if (!NoCall()) {
                addressGiven_ = false;
                ShowNotice(text::Tr(kBusyNoConnect), kNoticeCaption, MessageIcon::Information);
                return 0;
            }
            if (!RunConnectDialog()) break;
            callManager_.SetAutoMode(0);
            Post(wm::kCommand, cmd::kCallAddress, 0);
            break;
        case cmd::kSavePeerPicture:
            SavePeerPicture();
            break;
        case cmd::kApplyVideoSwitch:
            ApplyVideoSwitch();
            break;
        default:
            return 0;
    }
    return 1;
}

// The connect command stays in the menu during a call and says why it
// refuses: greyed, its caption would keep C from reaching the other "&C".
bool MainDialog::CommandAvailable(int id) const {
    int state = CallStatus::Instance().State();
    return id != cmd::kSettings || (state != display::kTrying && state != display::kConfirming);
}

// An address given with the command from outside (the local command
// socket) is called as if the dialog had returned it.
bool MainDialog::RunConnectDialog() {
    if (std::exchange(addressGiven_, false)) return true;
    ConnectDialog dialog(this);
    if (dialog.DoModal() == ConnectDialog::kCancel) return false;
    addressToCall_ = dialog.Address();
    return true;
}

int MainDialog::CallAddress() {
    // A call being placed, confirmed or held is never replaced by another.
    if (addressToCall_.empty() || !NoCall()) return 0;
    callManager_.Connect(addressToCall_, this);
    Send(wm::kDisplayState, display::kTrying, 0);
    return 1;
}

void MainDialog::SavePeerPicture() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string name = SnapshotName(local);
    if (peerVideo_->SaveSnapshot(name)) trace::Line("snapshot %s", name.c_str());
}

void MainDialog::SetDisplayState(int state) {
    if (state != CallStatus::Instance().State()) trace::Line("display state %d", state);
    CallStatus::Instance().SetState(state);
}

long MainDialog::OnDisplayState(int state) {
    panels_.ShowDisplayStateLook(state);
    if (state < display::kWaiting || state > display::kNotWaiting) return 0;
    SetDisplayState(state);
    if (state == display::kConnected && launcher_) launcher_->Notify(wm::kLauncherConnected, 0);
    return 0;
}

long MainDialog::OnControlEvent(int code, int error) {
    switch (code) {
        case wm::kOutgoingConnected: {
            ReopenLostCamera();
            Send(wm::kDisplayState, display::kTrying, 0);
            std::string request = std::to_string(callManager_.AutoMode()) + text::ToWire(userName_);
            callManager_.SendIfConnected(msg::kCallRequest, request.data(), static_cast<std::uint32_t>(request.size()));
            awaitingAnswer_ = true;
            break;
        }
        case wm::kOutgoingFailed:
            ShowNotice(text::Tr(kConnectFailed), kErrorCaption, MessageIcon::Error);
            EndFailedAttempt();
            break;
        case wm::kListenFailed:
        case wm::kSocketCreateFailed:
            OnSocketFailure(error);
            break;
        case wm::kIncomingAccepted:
            ReopenLostCamera();
            Send(wm::kDisplayState, display::kConfirming, 0);
            break;
        case wm::kPeerClosed:
            callManager_.StopMedia();
            callManager_.EndCall();
            break;
        case wm::kConnectionLost:
            // Only the call that went silent ends; a notice of one already over is stale.
            if (!callManager_.IsConnected()) break;
            callManager_.StopMedia();
            callManager_.EndCall();
            ShowNotice(LoadResourceString(strings::kConnectionLost).c_str(), kErrorCaption, MessageIcon::Error);
            break;
        case wm::kCallEnded:
            // The question of a caller that went away closes by itself.
            requestBox_.Close();
            requestAlert_.Stop();
            awaitingAnswer_ = false;
            Send(wm::kDisplayState, display::kWaiting, 0);
            ListenOrClose();
            break;
        default:
            break;
    }
    return 0;
}

void MainDialog::EndFailedAttempt() {
    callManager_.CancelConnect();
    Send(wm::kDisplayState, display::kWaiting, 0);
    ListenOrClose();
}

// A socket that could not be made or could not listen is told with the
// local address and the reason, and the window goes back to where the
// settings can be changed: a dial that had no socket ends as a failed
// connection; a side that cannot wait for calls already says so.
void MainDialog::OnSocketFailure(int error) {
    std::string local = AsyncSocket::LocalAddressText();
    const ControlChannel& control = callManager_.Control();
    if (CallStatus::Instance().State() == display::kTrying && !control.IsConnected()) {
        ShowNotice(socket_failure::DialText(local, error), kErrorCaption, MessageIcon::Error);
        EndFailedAttempt();
        return;
    }
    if (control.IsListening() || control.IsConnected()) return;  // a failed accept: still waiting
    if (notWaitingNotice_.IsOpen()) return;                      // it tells this already
    notWaitingNotice_ = OpenMessageBox(socket_failure::ListenText(local, port::kControl, error),
                                       text::Tr(kErrorCaption), MessageIcon::Error, MessageButtons::Ok, {});
}

// What the peer says takes effect only where it fits: an answer only to our
// own request, a request only while one is awaited, and media messages only
// in a call this side has accepted. No handler waits for a box, so none runs
// inside a box another message opened.
long MainDialog::OnControlMessage(std::uint32_t type) {
    switch (type) {
        case msg::kHangUp:
            callManager_.StopMedia();
            callManager_.EndCall();  // later HangUps of this connection are stale
            ShowNotice(text::Tr(kPeerHungUp), kNoticeCaption, MessageIcon::Information);
            break;
        case msg::kCallRequest:
            OnCallRequest();
            break;
        case msg::kCallAccept:
            if (!awaitingAnswer_) break;
            awaitingAnswer_ = false;
            StartAcceptedCall();
            break;
        case msg::kCallReject:
            if (!awaitingAnswer_) break;
            awaitingAnswer_ = false;
            ShowNotice(text::Tr(kCallRefused), kErrorCaption, MessageIcon::Error);
            callManager_.EndCall();
            break;
        default:
            if (callManager_.IsConnected()) OnMediaMessage(type);
            break;
    }
    return 0;
}

void MainDialog::OnMediaMessage(std::uint32_t type) {
    CallStatus& status = CallStatus::Instance();
    switch (type) {
        case msg::kVideoReady:
            callManager_.ConnectMediaSender(mediakind::kVideo);
            break;
        case msg::kVideoStop:
            callManager_.CloseMediaSender(mediakind::kVideo);
            break;
        case msg::kVoiceReady:
            callManager_.ConnectMediaSender(mediakind::kVoice);
            break;
        case msg::kVoiceStop:
            callManager_.CloseMediaSender(mediakind::kVoice);
            break;
        case msg::kPeerVideoOn:
            status.SetVideoFlags(media::kPeerReceived, true);
            break;
        case msg::kPeerVideoOff:
            status.SetVideoFlags(media::kPeerReceived, false);
            break;
        case msg::kPeerVoiceOn:
            status.SetAudioFlags(media::kPeerReceived, true);
            break;
        case msg::kPeerVoiceOff:
            status.SetAudioFlags(media::kPeerReceived, false);
            break;
        default:
            break;
    }
}

// One question at a time, and only for a connection that waits for its
// request; the answer comes back through OnCallRequestAnswered.
void MainDialog::OnCallRequest() {
    if (requestBox_.IsOpen() || CallStatus::Instance().State() != display::kConfirming || callManager_.IsConnected())
        return;
    if (callManager_.AutoMode() != 0) {
        OnCallRequestAnswered(true);
        return;
    }
    requestBox_ = OpenMessageBox(FormatQuestion(callManager_.PeerName()), text::Tr(kRequestCaption),
                                 MessageIcon::Information, MessageButtons::YesNo,
                                 [this](MessageAnswer answer) { OnCallRequestAnswered(answer == MessageAnswer::Yes); });
    requestAlert_.Start(callManager_.Control().PeerAddress(), callManager_.PeerName(), text::Tr(kRequestCaption));
}

void MainDialog::OnCallRequestAnswered(bool accept) {
    requestAlert_.Stop();  // before the call's player opens the output device
    std::string name = text::ToWire(userName_);
    if (!accept) {
        callManager_.SendIfConnected(msg::kCallReject, name.data(), static_cast<std::uint32_t>(name.size()));
        callManager_.EndCall();
        return;
    }
    Send(wm::kDisplayState, display::kConnected, 0);
    callManager_.SendIfConnected(msg::kCallAccept, name.data(), static_cast<std::uint32_t>(name.size()));
    StartAcceptedCall();  // the same start as the caller's on our CallAccept
}

void MainDialog::StartAcceptedCall() {
    Send(wm::kDisplayState, display::kConnected, 0);
    CaptureFormat format{localVideo_->CaptureReady(), localVideo_->PictureWidth(), localVideo_->PictureHeight(),
                         std::int32_t(kFourccKxvc)};
    CallStatus::Instance().SetPeerName(callManager_.PeerName());
    callManager_.StartCall(format, 1, 0, 1);
}

long MainDialog::OnVideoNotice(int code) {
    CallStatus& status = CallStatus::Instance();
    switch (code) {
        case wm::kOwnMediaStarted:
            status.SetVideoFlags(media::kOwnSent, true);
            break;
        case wm::kOwnMediaStopped:
            status.SetVideoFlags(media::kOwnSent, false);
            break;
        case wm::kPeerMediaShown:
            FitToPeerPicture(peerVideo_->PictureWidth(), peerVideo_->PictureHeight());
            status.SetVideoFlags(media::kPeerReceived, true);
            break;
        case wm::kPeerMediaHidden:
            status.SetVideoFlags(media::kPeerReceived, false);
            break;
        default:
            break;
    }
    return 0;
}

long MainDialog::OnAudioNotice(int code) {
    CallStatus& status = CallStatus::Instance();
    switch (code) {
        case wm::kOwnMediaStarted:
            status.SetAudioFlags(media::kOwnSent, true);
            callManager_.SendIfConnected(msg::kPeerVoiceOn);
            break;
        case wm::kOwnMediaStopped:
            status.SetAudioFlags(media::kOwnSent, false);
            callManager_.SendIfConnected(msg::kPeerVoiceOff);
            break;
        case wm::kPeerMediaShown:
            status.SetAudioFlags(media::kPeerReceived, true);
            break;
        case wm::kPeerMediaHidden:
            status.SetAudioFlags(media::kPeerReceived, false);
            break;
        default:
            break;
    }
    return 0;
}

void MainDialog::OnClose() {
    if (closing_) return;
    closing_ = true;
    int state = CallStatus::Instance().State();
    if (state == display::kConnected) {
        callManager_.SendIfConnected(msg::kHangUp);
        callManager_.StopMedia();
    } else if (!NoCall()) {
        callManager_.EndCall();
    }
    if (launcher_) launcher_->Notify(wm::kLauncherClosing, 0);
    done(0);
}

void MainDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClose();
}

void MainDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    panels_.Paint(painter);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    panels_.Arrange(peerVideo_);
}

void MainDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    panels_.FollowMove(*localVideo_);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    panels_.ShowCommandMenu(event->globalPos(), this, [this](int id) { return CommandAvailable(id); });
}

void MainDialog::mousePressEvent(QMouseEvent* event) {
    // The window has no caption: any point of it drags it.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

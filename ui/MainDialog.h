#pragma once
// The phone's one top-level window, "Kovany Video Phone", run modally by
// start-up. It owns the call manager and the two video windows, turns the
// call manager's and the channels' window messages into questions, notices
// and display states, applies the voice and video switches, and tells an
// optional launcher about its opening, each connected call and its closing.

#include <QDialog>
#include <memory>
#include <string>

#include "call/CallManager.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"
#include "platform/SettingsStore.h"
#include "ui/CallRequestAlert.h"
#include "ui/ClosingKeyFilter.h"
#include "ui/MainWindowPanels.h"
#include "video/VideoCodec.h"

class LauncherLink;
class LocalVideoWindow;
class PeerVideoWindow;

class MainDialog : public QDialog, public MessageTarget {
  public:
    // commandLine: the text after the program name.
    explicit MainDialog(std::string commandLine = {});
    ~MainDialog() override;

    // For command 1003 (kCommand) the result is 1 when the call is being
    // placed and 0 when it was refused: no address, or a call is already
    // being placed, confirmed or held. Command 1016 is refused (0) likewise,
    // with a notice.
    long OnMessage(unsigned message, WParam wParam, LParam lParam) override;
    // Whether the command would run now; the menu greys the others.
    bool CommandAvailable(int id) const;

    // The settings dialog of commands 1009 runs through this hook; it
    // returns whether the dialog ended with anything but cancel.
    void SetSettingsDialog(std::function<bool()> runSettings) { runSettings_ = std::move(runSettings); }
    // Address for commands 1003 and 1016 given from outside (local command socket).
    void SetAddressToCall(const std::string& address) {
        addressToCall_ = address;
        addressGiven_ = true;
    }
    // Answers the open call-request question as the user would; 0 when no
    // question is open.
    int AnswerCallRequest(bool yes) { return requestBox_.Answer(yes ? MessageAnswer::Yes : MessageAnswer::No); }

    CallManager& Calls() { return callManager_; }
    LocalVideoWindow& LocalVideo() { return *localVideo_; }
    PeerVideoWindow& PeerVideo() { return *peerVideo_; }
    int LocalVideoShown() const { return localVideoShown_; }
    int VoiceOn() const { return voiceOn_; }
    MainWindowPanels& Panels() { return panels_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void Initialise();
    void InterpretCommandLine();
    void ApplyVoiceSwitch();
    void ApplyVideoSwitch();
    void OpenLocalVideo(const PictureSize& size);
    void CloseLocalVideo();
    // The peer no longer gets our picture, and the status says so.
    void StopOwnVideo();
    void OnCameraLost();
    void ReopenLostCamera();
    void SetLocalVideoShown(int shown);
    void BringToFront();
    void FitToPeerPicture(int width, int height);
    void SizeToPeerWindow();
    void ListenOrClose();
    void WaitForCalls();
    void EndFailedAttempt();
    void ShowNotice(const std::string& text, const char* caption, MessageIcon icon);
    int CallAddress();
    void SetDisplayState(int state);
    void SavePeerPicture();
    bool RunConnectDialog();

    // 1 when the command ran, 0 when it was refused.
    long OnCommand(int id);
    long OnDisplayState(int state);
    long OnControlEvent(int code, int error);
    void OnSocketFailure(int error);
    long OnControlMessage(std::uint32_t type);
    void OnMediaMessage(std::uint32_t type);
    void OnCallRequest();
    void OnCallRequestAnswered(bool accept);
    void StartAcceptedCall();
    long OnVideoNotice(int code);
    long OnAudioNotice(int code);
    void OnClose();

    // The painting, layout and skin around the call flow.
    MainWindowPanels panels_;
    std::string commandLine_;
    int localVideoShown_ = 0;
    bool cameraLost_ = false;  // the open camera went; looked for again at the next call
    int voiceOn_ = 0;
    LauncherLink* launcher_ = nullptr;
    CallManager callManager_;
    VideoCodec codec_;  // unused: keeps the codec module loaded for the window's life
    std::string addressToCall_;
    const std::string userName_ = "바보";  // not translated: the name the peer is sent
    MessageBoxHandle requestBox_;          // the call-request question while it is open
    CallRequestAlert requestAlert_;        // rings and notifies while requestBox_ is open
    // The caller has sent its CallRequest on this connection and had no answer.
    bool awaitingAnswer_ = false;
    MessageBoxHandle notice_;            // the latest notice of the call flow
    MessageBoxHandle notWaitingNotice_;  // why no call can come in, beside the notices of a call
    bool closeAfterNotice_ = false;
    PictureSize fittedPicture_{176, 144};
    PictureSize lastCapture_{0, 0};
    std::unique_ptr<LocalVideoWindow> localVideo_;
    PeerVideoWindow* peerVideo_ = nullptr;  // child widget
    std::function<bool()> runSettings_;
    bool addressGiven_ = false;  // the address to call came with the command
    bool closing_ = false;
    ClosingKeyFilter closingKeys_{*this};
};

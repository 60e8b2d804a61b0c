// The main window's call flow, headless, against a peer that speaks the
// control protocol byte for byte. Message boxes are answered by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <deque>
#include <memory>
#include <optional>
#include <cstdio>
#include <random>

#include "call/CallStatus.h"
#include "platform/LauncherLink.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"
#include "tests/fakes/WirePeer.h"
#include "ui/CommandLine.h"
#include "ui/LocalVideoWindow.h"
#include "ui/MainDialog.h"
#include "ui/PeerVideoWindow.h"
#include "video/DriverMessages.h"
#include "wire/PacketHeader.h"

namespace {

using namespace testing_support;

constexpr const char* kSelf = "127.0.0.2";
constexpr const char* kPeer = "127.0.0.3";
const std::string kName = text::ToWire("바보");

// Answers each message box with the next scripted answer (OK boxes need
// none) and remembers every box as "caption|text". Held boxes stay open
// until the test answers them.
class ScriptedBoxes {
  public:
    ScriptedBoxes() {
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) -> std::optional<MessageAnswer> {
            shown.push_back(r.caption + "|" + r.text);
            if (r.buttons == MessageButtons::Ok) {
                if (holdNotices) return std::nullopt;
                return MessageAnswer::Ok;
            }
            if (holdQuestions) return std::nullopt;
            MessageAnswer answer = answers.empty() ? MessageAnswer::No : answers.front();
            if (!answers.empty()) answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { SetMessageBoxAnswerer({}); }
    // The open boxes as "caption|text", oldest first.
    static std::vector<std::string> Open() {
        std::vector<std::string> open;
        for (const MessageBoxRequest& r : OpenMessageBoxes()) open.push_back(r.caption + "|" + r.text);
        return open;
    }
    std::deque<MessageAnswer> answers;
    std::vector<std::string> shown;
    bool holdNotices = false;
    bool holdQuestions = false;
};

const std::string kQuestion = "통화 요청|바보님으로부터 통화 요청이 왔습니다. \n허락하시겠습니까?";
const std::string kHangUpNotice = "알림|상대방이 연결을 끊었읍니다.";

class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kSelf);
        SettingsStore::WriteNumber(settings::kUserInfo, "RunCount", 1);
    }
    int State() { return CallStatus::Instance().State(); }
    bool WaitState(int state) {
        return PumpUntil([&] { return State() == state; });
    }

    // A peer connects to the dialog, which waits for its request.
    void PeerDials(WirePeer& peer) {
        // The dialog may still be on its way back to listening.
        ASSERT_TRUE(PumpUntil([&] {
            if (peer.Connect(kPeer, kSelf, port::kControl)) return true;
            peer.Close();
            return false;
        }));
    }

    TempConfigHome home;
    ScriptedBoxes boxes;
};

TEST_F(MainDialogTest, AnsweredCallStartsMediaAndThePeersHangUpIsShown) {
    MainDialog dialog;
    ASSERT_TRUE(WaitState(display::kWaiting));
    WirePeer peer;
    PeerDials(peer);
    boxes.answers = {MessageAnswer::Yes};
    ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));

    WireMessage m;
    ASSERT_TRUE(peer.Read(m));
    EXPECT_EQ(m.type, msg::kCallAccept);
    EXPECT_EQ(m.payload, kName);
    ASSERT_TRUE(peer.Read(m));
    EXPECT_EQ(m.type, msg::kBandwidth);
    EXPECT_EQ(m.length, 44u);
    ASSERT_TRUE(peer.Read(m));
    EXPECT_EQ(m.type, msg::kVideoReady);
    ASSERT_TRUE(peer.Read(m));
    EXPECT_EQ(m.type, msg::kVoiceReady);
    EXPECT_EQ(State(), display::kConnected);
    EXPECT_EQ(CallStatus::Instance().PeerName(), "바보");
    EXPECT_EQ(boxes.shown.at(0), kQuestion);

    ASSERT_TRUE(peer.Send(msg::kHangUp));
    ASSERT_TRUE(WaitState(display::kWaiting));
    EXPECT_EQ(boxes.shown.back(), "알림|상대방이 연결을 끊었읍니다.");
    // The window waits for the next call.
    WirePeer next;
    PeerDials(next);
}

TEST_F(MainDialogTest, RefusedCallSendsRejectAndListensAgain) {
    MainDialog dialog;
    WirePeer peer;
    PeerDials(peer);
    boxes.answers = {MessageAnswer::No};
    ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
    WireMessage m;
    ASSERT_TRUE(peer.Read(m));
    EXPECT_EQ(m.type, msg::kCallReject);
    EXPECT_EQ(m.payload, kName);
    EXPECT_TRUE(peer.WaitClosed());
    ASSERT_TRUE(WaitState(display::kWaiting));
    WirePeer next;
    PeerDials(next);
}

TEST_F(MainDialogTest, TheOpenQuestionIsAnsweredFromOutsideAsTheUserWould) {
    struct Case {
        bool yes;
        std::uint32_t sent;
    } cases[] = {{true, msg::kCallAccept}, {false, msg::kCallReject}};
    MainDialog dialog;
    EXPECT_EQ(dialog.AnswerCallRequest(true), 0);  // nothing is asked yet
    for (const Case& c : cases) {
        WirePeer peer;
        PeerDials(peer);
        boxes.holdQuestions = true;  // the box itself gives no answer
        ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
        ASSERT_TRUE(PumpUntil([&] { return !ScriptedBoxes::Open().empty(); })) << c.yes;
        EXPECT_EQ(dialog.AnswerCallRequest(c.yes), 1);
        WireMessage m;
        ASSERT_TRUE(peer.Read(m)) << c.yes;
        EXPECT_EQ(m.type, c.sent) << c.yes;
        EXPECT_EQ(dialog.AnswerCallRequest(c.yes), 0);  // the question has closed
        dialog.OnMessage(wm::kCommand, cmd::kHangUp, 0);
        ASSERT_TRUE(WaitState(display::kWaiting));
    }
}

TEST_F(MainDialogTest, CallerLeavingWhileTheQuestionIsOpenClosesItAndTheWindowListens) {
    MainDialog dialog;
    WirePeer peer;
    PeerDials(peer);
    boxes.holdQuestions = true;
    ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
    ASSERT_TRUE(PumpUntil([&] { return ScriptedBoxes::Open() == std::vector<std::string>{kQuestion}; }));
    peer.Close();
    ASSERT_TRUE(WaitState(display::kWaiting));
    EXPECT_TRUE(ScriptedBoxes::Open().empty());  // the question closed by itself
    EXPECT_EQ(boxes.shown, std::vector<std::string>{kQuestion});
    WirePeer next;
    PeerDials(next);
}

// A caller's readiness before the user said yes starts no media: neither
// before its request nor while the question is open does the window connect
// its video to the caller; once the call is accepted, the same message does.
TEST_F(MainDialogTest, ReadyMessagesBeforeTheYesConnectNoMedia) {
    MainDialog dialog;
    WirePeer videoTrap;
    ASSERT_TRUE(videoTrap.Listen(kPeer, port::kVideo));
    WirePeer peer;
    PeerDials(peer);
    boxes.holdQuestions = true;
    ASSERT_TRUE(peer.Send(msg::kVideoReady));
    ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
    ASSERT_TRUE(PumpUntil([&] { return ScriptedBoxes::Open() == std::vector<std::string>{kQuestion}; }));
    ASSERT_TRUE(peer.Send(msg::kVideoReady));
    EXPECT_FALSE(videoTrap.Accept(1000));

    EXPECT_EQ(dialog.AnswerCallRequest(true), 1);
    WireMessage m;
    ASSERT_TRUE(peer.ReadUntil(msg::kVoiceReady, m));
    ASSERT_TRUE(peer.Send(msg::kVideoReady));
    EXPECT_TRUE(videoTrap.Accept());
    dialog.OnMessage(wm::kCommand, cmd::kHangUp, 0);
    ASSERT_TRUE(WaitState(display::kWaiting));
}

// A caller that connects and never sends a whole request is let go after
// 10 s, bytes dribbling in or not, and the window listens again.
TEST_F(MainDialogTest, AConnectionWithoutAWholeRequestIsClosedAfterTenSeconds) {
    MainDialog dialog;
    WirePeer peer;
    PeerDials(peer);
    const std::string request = Framed(msg::kCallRequest, "0" + kName);
    QElapsedTimer held;
    held.start();
    bool closed = false;
    for (std::size_t sent = 0; !closed && held.elapsed() < 15000; ++sent) {
        if (sent + 1 < request.size()) peer.SendRaw(request.substr(sent, 1));  // never the last byte
        closed = peer.WaitClosed(500);
    }
    std::printf("closed after %.1f s\n", held.elapsed() / 1000.0);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(WaitState(display::kWaiting));
    EXPECT_TRUE(boxes.shown.empty());
    WirePeer next;
    PeerDials(next);
}

TEST_F(MainDialogTest, OversizedControlMessageEndsTheCallAsAPeerClose) {
    MainDialog dialog;
    WirePeer peer;
    PeerDials(peer);
    unsigned char header[12];
    PacketHeader{2000, msg::kCallRequest, 0}.Encode(header);
    ASSERT_TRUE(peer.SendRaw(std::string(reinterpret_cast<char*>(header), 12) + std::string(2000, '1')));
    ASSERT_TRUE(WaitState(display::kWaiting));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(boxes.shown.empty());
    WirePeer next;
    PeerDials(next);
}

TEST_F(MainDialogTest, APeerSendingRandomMessagesLeavesTheWindowWaitingForTheNextCall) {
    MainDialog dialog;
    WirePeer peer;
    PeerDials(peer);
    std::mt19937 random(7);
    // Every control type (and some others) with payloads of any length that
    // fits. A request asks in manual mode, so the window stays after the call;
    // once it has refused, the rest goes nowhere.
    for (int i = 0; i < 300; ++i) {
        std::uint32_t type = msg::kHangUp + random() % 16;
        std::string payload(random() % 64 == 0 ? random() % 1025 : random() % 50, '\0');
        for (char& c : payload) c = static_cast<char>(random());
        if (type == msg::kHangUp) continue;  // ends the call; sent last
        if (type == msg::kCallRequest && !payload.empty()) payload[0] = '0';
        peer.Send(type, payload);
        if (i % 20 == 0) PumpFor(5);
    }
    peer.Send(msg::kHangUp);
    peer.Close();
    ASSERT_TRUE(WaitState(display::kWaiting));
    WirePeer next;
    PeerDials(next);
}

TEST_F(MainDialogTest, ClosingDuringACallSendsHangUp) {
    MainDialog dialog;
    WirePeer peer;
    PeerDials(peer);
    boxes.answers = {MessageAnswer::Yes};
    ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
    ASSERT_TRUE(WaitState(display::kConnected));
    dialog.Post(wm::kClose, 0, 0);
    WireMessage m;
    ASSERT_TRUE(peer.ReadUntil(msg::kHangUp, m));
    ASSERT_TRUE(PumpUntil([&] { return dialog.isHidden(); }));
}

class LauncherPipe {
  public:
    LauncherPipe() {
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        LauncherLink::ClaimAtStart(fds[1]);
    }
    ~LauncherPipe() {
        LauncherLink::ClaimAtStart(0);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::string Read() {
        char bytes[256];
        ssize_t n;
        while ((n = ::read(fds[0], bytes, sizeof bytes)) > 0) text.append(bytes, n);
        return text;
    }
    std::string Number() const { return std::to_string(fds[1]); }
    int fds[2];
    std::string text;
};

// The caller's digit answers nothing here: a plain copy asks about a "1"
// request and stays; a copy its own launcher started to wait answers a "0"
// request without asking and ends after that call.
TEST_F(MainDialogTest, OnlyThisSidesOwnStartAnswersWithoutAsking) {
    struct Case {
        const char* what;
        bool byLauncher;
        const char* digit;
    } cases[] = {{"a plain copy, a \"1\" request", false, "1"}, {"started by a launcher, a \"0\" request", true, "0"}};
    for (const Case& c : cases) {
        ScriptedBoxes scripted;
        LauncherPipe launcher;
        MainDialog dialog(c.byLauncher ? launcher.Number() : std::string());
        WirePeer peer;
        PeerDials(peer);
        ASSERT_TRUE(peer.Send(msg::kCallRequest, c.digit + kName));
        WireMessage m;
        if (c.byLauncher) {
            ASSERT_TRUE(peer.ReadUntil(msg::kVoiceReady, m)) << c.what;
            EXPECT_TRUE(scripted.shown.empty()) << c.what;
            peer.Close();  // closed without HangUp: no notice
            EXPECT_TRUE(PumpUntil([&] { return dialog.isHidden(); })) << c.what;
        } else {
            ASSERT_TRUE(peer.Read(m)) << c.what;  // the scripted user says no
            EXPECT_EQ(m.type, msg::kCallReject) << c.what;
            EXPECT_EQ(scripted.shown, std::vector<std::string>{kQuestion}) << c.what;
            ASSERT_TRUE(WaitState(display::kWaiting)) << c.what;
            EXPECT_FALSE(dialog.isHidden()) << c.what;
        }
    }
}

TEST_F(MainDialogTest, LauncherDrivenCallTellsTheLauncherAndEndsAfterTheCall) {
    LauncherPipe launcher;
    WirePeer peer;
    ASSERT_TRUE(peer.Listen(kPeer, port::kControl));
    MainDialog dialog(launcher.Number() + "," + kPeer);
    ASSERT_TRUE(peer.Accept());
    WireMessage m;
    ASSERT_TRUE(peer.Read(m));
    EXPECT_EQ(m.type, msg::kCallRequest);
    EXPECT_EQ(m.payload, "1" + kName);
    EXPECT_EQ(State(), display::kTrying);
    ASSERT_TRUE(peer.Send(msg::kCallAccept, kName));
    ASSERT_TRUE(WaitState(display::kConnected));
    ASSERT_TRUE(peer.ReadUntil(msg::kVoiceReady, m));
    ASSERT_TRUE(peer.Send(msg::kHangUp));
    ASSERT_TRUE(PumpUntil([&] { return dialog.isHidden(); }));
    std::string lines = launcher.Read();
    ASSERT_EQ(lines.rfind("100 ", 0), 0u) << lines;
    EXPECT_GT(std::stol(lines.substr(4)), 0);
    EXPECT_EQ(lines.substr(lines.find('\n') + 1), "1 0\n0 0\n");
    EXPECT_EQ(boxes.shown, std::vector<std::string>{kHangUpNotice});
}

TEST_F(MainDialogTest, FailedCallShowsTheErrorAndEndsInAutoMode) {
    MainDialog dialog("0,127.0.0.9");
    ASSERT_TRUE(PumpUntil([&] { return dialog.isHidden(); }));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"에러|연결에 실패했습니다."});
}

TEST_F(MainDialogTest, KeysAndSettingsDuringDiallingChangeNothing) {
    int settingsRuns = 0;
    WirePeer peer;
    ASSERT_TRUE(peer.Listen(kPeer, port::kControl));
    MainDialog dialog(std::string(",") + kPeer);  // no launcher, no call: listens
    dialog.SetSettingsDialog([&] { return ++settingsRuns, false; });
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
    }
    PumpFor(20);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(peer.Accept(200));  // ",address" places no call
    dialog.SetAddressToCall(kPeer);
    dialog.OnMessage(wm::kCommand, cmd::kCallAddress, 0);
    ASSERT_TRUE(peer.Accept());
    EXPECT_FALSE(dialog.CommandAvailable(cmd::kSettings));  // greyed in the menu
    dialog.OnMessage(wm::kCommand, cmd::kSettings, 0);      // dialling: ignored
    EXPECT_EQ(settingsRuns, 0);
}

// The skinned window's children, laid out on every resize: at start, and
// after the window has been fitted to a 352 x 288 peer picture.
TEST_F(MainDialogTest, ChildrenFollowTheWindowAtStartAndAfterFittingToALargePicture) {
    setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
    MainDialog dialog;
    ASSERT_TRUE(WaitState(display::kWaiting));
    MainWindowPanels& panels = dialog.Panels();
    struct Row {
        const char* when;
        QSize window;
        QRect exit, peer, bar, panel, display;
    } rows[] = {
        {"start",
         {226, 264},
         {202, 4, 16, 15},
         {20, 25, 186, 154},
         {1, 218, 224, 45},
         {3, 180, 220, 38},
         {20, 5, 180, 40}},
        {"fitted",
         {402, 408},
         {378, 4, 16, 15},
         {20, 25, 362, 298},
         {1, 362, 400, 45},
         {3, 324, 396, 38},
         {20, 5, 356, 40}},
    };
    for (const Row& row : rows) {
        if (std::string(row.when) == "fitted") {
            ASSERT_EQ(dialog.PeerVideo().StartStream({1, 352, 288, kFourccKxvc}), 1);
            dialog.OnMessage(wm::kVideoNotice, wm::kPeerMediaShown, 0);
            PumpFor(10);
        }
        EXPECT_EQ(dialog.size(), row.window) << row.when;
        EXPECT_EQ(panels.ExitButton().geometry(), row.exit) << row.when;
        EXPECT_EQ(dialog.PeerVideo().geometry(), row.peer) << row.when;
        EXPECT_EQ(panels.Bar().geometry(), row.bar) << row.when;
        EXPECT_EQ(panels.Status().geometry(), row.panel) << row.when;
        EXPECT_EQ(panels.Status().Display().geometry(), row.display) << row.when;
        EXPECT_TRUE(dialog.PeerVideo().isVisible() && panels.Bar().isVisible() && panels.Status().isVisible());
    }
    EXPECT_EQ(panels.ExitButton().toolTip(), QString::fromUtf8("프로그램을 종료합니다"));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    dialog.PeerVideo().StopStream();
}

TEST_F(MainDialogTest, APinnedLocalVideoWindowFollowsEveryMoveAndAnUnpinnedOneStays) {
    SettingsStore::WriteNumber(settings::kUserInfo, "UseVideo", 1);  // the camera stays where it is
    MainDialog dialog;
    PumpFor(20);
    LocalVideoWindow& local = dialog.LocalVideo();
    local.show();
    if (!local.Pinned()) local.OnMessage(wm::kCommand, LocalVideoWindow::kPinButton, 0);
    ASSERT_TRUE(local.Pinned());
    auto besideMain = [&] {
        QRect main = dialog.frameGeometry();
        return QPoint(main.x() + main.width() + 1, main.y());
    };
    for (QPoint to : {QPoint(400, 300), QPoint(120, 90)}) {
        dialog.move(to);
        EXPECT_TRUE(PumpUntil([&] { return local.frameGeometry().topLeft() == besideMain(); }, 2000)) << to.x();
    }
    local.OnMessage(wm::kCommand, LocalVideoWindow::kPinButton, 0);  // unpinned
    QPoint stays = local.frameGeometry().topLeft();
    dialog.move(500, 100);
    PumpFor(5);
    EXPECT_EQ(local.frameGeometry().topLeft(), stays);
    local.OnMessage(wm::kCommand, LocalVideoWindow::kPinButton, 0);  // pinned, but hidden
    local.hide();
    stays = local.frameGeometry().topLeft();
    dialog.move(300, 200);
    PumpFor(5);
    EXPECT_EQ(local.frameGeometry().topLeft(), stays);
}

// The disconnect button is greyed while no call is being made, the own
// video button while the camera is closed.
TEST_F(MainDialogTest, ButtonLooksFollowTheDisplayStateAndTheCamera) {
    MainDialog dialog;
    ASSERT_TRUE(WaitState(display::kWaiting));
    SkinButton& hangUp = dialog.Panels().Bar().Button(ControlBar::kHangUpButton);
    SkinButton& localVideo = dialog.Panels().Bar().Button(ControlBar::kLocalVideoButton);
    struct Case {
        int state;
        int image;
    } cases[] = {{0, SkinButton::kDisabledLook}, {1, 0}, {2, 0}, {3, 0}, {0, SkinButton::kDisabledLook}, {7, 0}};
    for (const Case& c : cases) {
        dialog.OnMessage(wm::kDisplayState, WParam(c.state), 0);
        EXPECT_EQ(hangUp.CurrentImage(), c.image) << c.state;
    }
    dialog.OnMessage(wm::kDisplayState, display::kWaiting, 0);
    PumpFor(20);
    EXPECT_EQ(localVideo.CurrentImage(), dialog.LocalVideoShown() ? 0 : SkinButton::kDisabledLook);
    SettingsStore::WriteNumber(settings::kUserInfo, "UseVideo", 1);
    dialog.OnMessage(wm::kCommand, cmd::kApplyVideoSwitch, 0);
    EXPECT_EQ(dialog.LocalVideoShown(), 0);
    EXPECT_EQ(localVideo.CurrentImage(), SkinButton::kDisabledLook);
    EXPECT_EQ(dialog.Panels().Status().Display().StatusText(), "대기중...");  // the state's own text
}

// The connect and settings dialogs open over the main window wherever it
// is, not in the middle of the screen.
TEST_F(MainDialogTest, TheDialogsOpenCentredOnTheMainWindow) {
    MainDialog dialog;
    ASSERT_TRUE(WaitState(display::kWaiting));
    dialog.move(250, 230);  // away from the screen's centre, with room around
    PumpFor(20);
    for (int command : {cmd::kConnectDialog, cmd::kSettings}) {
        QRect opened;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            opened = modal->frameGeometry();
            static_cast<QDialog*>(modal)->reject();
        });
        dialog.OnMessage(wm::kCommand, WParam(command), 0);
        ASSERT_FALSE(opened.isNull()) << command;
        QPoint offset = opened.center() - dialog.frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 2) << command;
        EXPECT_LE(std::abs(offset.y()), 2) << command;
    }
}

// Keys go to the focused child, not the dialog: a focused push button
// clicks on Return and the dialog rejects itself on Escape. A push button
// added here stands for any child that would act on the key.
TEST_F(MainDialogTest, ReturnAndEscapeOnAnyChildLeaveTheWindowOpen) {
    MainDialog dialog;
    auto* button = new QPushButton("x", &dialog);
    button->setAutoDefault(true);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&] { dialog.OnMessage(wm::kCommand, cmd::kExit, 0); });
    QList<QWidget*> targets = dialog.findChildren<QWidget*>();
    targets.prepend(&dialog);
    for (QWidget* target : targets) {
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) PressKey(target, key);
    }
    PumpFor(20);
    EXPECT_TRUE(dialog.isVisible());
    // Another window's keys stay its own: a dialog of its own ends on Escape.
    QDialog other;
    other.show();
    PressKey(&other, Qt::Key_Escape);
    EXPECT_TRUE(other.isHidden());
    // Other keys still reach the widgets.
    PressKey(button, Qt::Key_Space);
    EXPECT_TRUE(PumpUntil([&] { return dialog.isHidden(); }));
}

// Floods of one kind of control message: each opens at most one box, and
// every handler returns at once, so the window keeps up with the peer.
TEST_F(MainDialogTest, BurstsOfRequestsOrHangUpsOpenOneBoxEach) {
    struct Case {
        const char* what;
        bool inCall;
        std::uint32_t type;
        std::string payload;
        int endState;
        std::string openBox;
    } cases[] = {
        {"requests while the question is open", false, msg::kCallRequest, "0" + kName, display::kConfirming, kQuestion},
        {"hang-ups in a call", true, msg::kHangUp, "", display::kWaiting, kHangUpNotice},
    };
    for (const Case& c : cases) {
        ScriptedBoxes scripted;
        MainDialog dialog;
        WirePeer peer;
        PeerDials(peer);
        if (c.inCall) {
            scripted.answers = {MessageAnswer::Yes};
            ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
            ASSERT_TRUE(WaitState(display::kConnected)) << c.what;
        }
        scripted.holdNotices = scripted.holdQuestions = true;
        std::string burst;
        unsigned char header[kPacketHeaderSize];
        PacketHeader{std::uint32_t(c.payload.size()), c.type, 0}.Encode(header);
        for (int i = 0; i < 2000; ++i) burst += std::string(reinterpret_cast<char*>(header), sizeof header) + c.payload;
        ASSERT_TRUE(peer.SendRaw(burst));
        ASSERT_TRUE(PumpUntil([&] { return !scripted.shown.empty() && State() == c.endState; })) << c.what;
        PumpFor(300);  // what is left of the burst arrives meanwhile
        EXPECT_EQ(ScriptedBoxes::Open(), std::vector<std::string>{c.openBox}) << c.what;
        EXPECT_EQ(scripted.shown.size(), c.inCall ? 2u : 1u) << c.what;
        EXPECT_EQ(State(), c.endState) << c.what;
    }
}

TEST_F(MainDialogTest, CallingIsRefusedWhileACallIsPlacedConfirmedOrHeld) {
    constexpr const char* kOther = "127.0.0.4";
    struct Case {
        const char* what;
        int state;
    } cases[] = {{"placing", display::kTrying}, {"confirming", display::kConfirming}, {"held", display::kConnected}};
    for (const Case& c : cases) {
        WirePeer peer, other;
        ASSERT_TRUE(other.Listen(kOther, port::kControl));
        if (c.state == display::kTrying) {
            ASSERT_TRUE(peer.Listen(kPeer, port::kControl));
        }
        MainDialog dialog(c.state == display::kTrying ? std::string("0,") + kPeer : std::string());
        if (c.state == display::kTrying) {
            ASSERT_TRUE(peer.Accept());
        } else {
            PeerDials(peer);
            boxes.holdQuestions = c.state == display::kConfirming;
            boxes.answers = {MessageAnswer::Yes};
            ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
            ASSERT_TRUE(WaitState(c.state)) << c.what;
        }
        if (c.state == display::kConnected) {
            WireMessage m;
            ASSERT_TRUE(peer.ReadUntil(msg::kVoiceReady, m)) << c.what;
        }
        ASSERT_EQ(State(), c.state) << c.what;
        int callee = dialog.Calls().IsCallee();
        // The connect command says why it does not run: no dialog opens
        // and nothing is stored.
        dialog.SetAddressToCall(kOther);
        EXPECT_EQ(dialog.OnMessage(wm::kCommand, cmd::kConnectDialog, 0), 0) << c.what;
        EXPECT_EQ(boxes.shown.back(), "알림|통화 중에는 연결할 수 없습니다.") << c.what;
        dialog.SetAddressToCall(kOther);
        EXPECT_EQ(dialog.OnMessage(wm::kCommand, cmd::kCallAddress, 0), 0) << c.what;
        EXPECT_FALSE(other.Accept(300)) << c.what;
        EXPECT_EQ(State(), c.state) << c.what;
        EXPECT_EQ(dialog.Calls().IsCallee(), callee) << c.what;
        EXPECT_FALSE(peer.WaitClosed(100)) << c.what;
    }
}

// Nothing can listen for calls: the port is taken by another program, or
// dialling finds that this machine no longer has its LocalAddress. The user
// is told where and why, the status never says waiting, the settings stay
// open, and once the cause is gone confirming them waits for calls again.
TEST_F(MainDialogTest, AWindowThatCannotWaitForCallsSaysWhyAndWaitsAgainAfterTheSettings) {
    constexpr const char* kMissing = "192.0.2.1";  // no interface of the test's namespace has it
    const std::string kPortTaken =
        "에러|통화를 기다릴 수 없습니다.\n127.0.0.2의 6100 포트를 열 수 없습니다. (다른 프로그램이 쓰고 있습니다)";
    const std::string kNoSocket =
        "에러|연결에 실패했습니다.\n192.0.2.1에서 소켓을 만들 수 없습니다. (이 컴퓨터에 없는 주소입니다)";
    const std::string kAddressGone =
        "에러|통화를 기다릴 수 없습니다.\n192.0.2.1의 6100 포트를 열 수 없습니다. (이 컴퓨터에 없는 주소입니다)";
    struct Case {
        const char* what;
        bool portTaken;
        bool addressGone;
        std::vector<std::string> boxes;
    } cases[] = {
        {"port taken", true, false, {kPortTaken}},
        {"address gone", false, true, {kNoSocket, kAddressGone}},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kSelf);
        auto squatter = std::make_unique<WirePeer>();  // another program on the port
        if (c.portTaken) {
            ASSERT_TRUE(squatter->Listen(kSelf, port::kControl)) << c.what;
        }
        int settingsRuns = 0;
        MainDialog dialog;
        dialog.SetSettingsDialog([&] { return ++settingsRuns, true; });
        const StatusDisplay& status = dialog.Panels().Status().Display();
        if (c.addressGone) {
            ASSERT_TRUE(WaitState(display::kWaiting)) << c.what;
            SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kMissing);
            dialog.SetAddressToCall(kPeer);
            dialog.OnMessage(wm::kCommand, cmd::kCallAddress, 0);
        }
        EXPECT_TRUE(PumpUntil([&] { return boxes.shown.size() >= c.boxes.size(); })) << c.what;
        PumpFor(50);
        EXPECT_EQ(boxes.shown, c.boxes) << c.what;
        EXPECT_EQ(State(), display::kNotWaiting) << c.what;
        EXPECT_EQ(status.StatusText(), "대기 불가...") << c.what;
        EXPECT_TRUE(dialog.CommandAvailable(cmd::kSettings)) << c.what;

        squatter.reset();
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kSelf);
        EXPECT_EQ(dialog.OnMessage(wm::kCommand, cmd::kSettings, 0), 1) << c.what;
        EXPECT_EQ(settingsRuns, 1) << c.what;
        EXPECT_EQ(State(), display::kWaiting) << c.what;
        PumpFor(20);
        EXPECT_EQ(status.StatusText(), "대기중...") << c.what;
        WirePeer peer;
        PeerDials(peer);
    }
}

TEST_F(MainDialogTest, DismissingThePeersHangUpNoticeLeavesANewerCallAlone) {
    MainDialog dialog;
    boxes.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    WirePeer first;
    PeerDials(first);
    ASSERT_TRUE(first.Send(msg::kCallRequest, "0" + kName));
    ASSERT_TRUE(WaitState(display::kConnected));
    boxes.holdNotices = true;
    ASSERT_TRUE(first.Send(msg::kHangUp));
    first.Close();  // as a peer does after its hang-up
    ASSERT_TRUE(WaitState(display::kWaiting));
    ASSERT_EQ(ScriptedBoxes::Open(), std::vector<std::string>{kHangUpNotice});

    WirePeer second;
    PeerDials(second);
    ASSERT_TRUE(second.Send(msg::kCallRequest, "0" + kName));
    WireMessage m;
    ASSERT_TRUE(second.ReadUntil(msg::kVoiceReady, m));
    ASSERT_TRUE(AnswerOpenMessageBox(0, MessageAnswer::Ok));
    EXPECT_FALSE(second.WaitClosed(300));
    EXPECT_EQ(State(), display::kConnected);
    EXPECT_EQ(dialog.Calls().IsConnected(), 1);
}

// Real boxes while the window runs as start-up runs it, clicked through the
// window system (which refuses clicks on a window that a modal one blocks):
// the user answers the question, and with the hang-up notice open the exit
// button still closes the main window.
TEST_F(MainDialogTest, WhileABoxIsOpenEveryWindowTakesTheUsersClicks) {
    SetMessageBoxAnswerer({});
    auto visibleBoxes = [] {
        std::vector<QMessageBox*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) found.push_back(box);
        }
        return found;
    };
    auto click = [](QWidget& widget) {
        QWidget* window = widget.window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, widget.rect().center()));
    };
    bool asked = false, accepted = false, noticed = false;
    {
        MainDialog dialog;
        WirePeer peer;
        PeerDials(peer);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + kName));
            ASSERT_TRUE(PumpUntil([&] { return visibleBoxes().size() == 1; }));
            QMessageBox* question = visibleBoxes().front();
            asked = question->text().contains(QString::fromUtf8("허락하시겠습니까?")) &&
                    question->parentWidget() == nullptr && question->windowModality() == Qt::NonModal;
            click(*question->button(QMessageBox::Yes));
            WireMessage m;
            accepted = peer.Read(m) && m.type == msg::kCallAccept;
            ASSERT_TRUE(peer.Send(msg::kHangUp));
            ASSERT_TRUE(PumpUntil([&] { return visibleBoxes().size() == 1; }));
            noticed = visibleBoxes().front()->text() == QString::fromUtf8("상대방이 연결을 끊었읍니다.");
            click(dialog.Panels().ExitButton());
        });
        QTimer::singleShot(10000, [&] { dialog.done(5); });  // a blocked click never closes it
        // As start-up runs it. The window is already on the screen, so exec()
        // makes it modal to nothing: a modal main window would block every
        // box without owner.
        EXPECT_EQ(dialog.exec(), 0);
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(noticed);
    // The notice goes with the window.
    EXPECT_TRUE(PumpUntil([&] { return visibleBoxes().empty(); }));
}

// A caller's name is shown in the real question box as the characters it
// is, never as markup, and a name too long for the box is cut to fit the
// screen.
TEST_F(MainDialogTest, TheCallersNameIsShownAsPlainTextCutToFit) {
    SetMessageBoxAnswerer({});
    struct Case {
        const char* what;
        std::string name;  // UTF-8
        bool cut;
    } cases[] = {
        {"markup", "<h1 style=\"color:red\">은행 보안팀</h1>", false},
        {"500 characters", std::string(500, 'n'), true},
    };
    for (const Case& c : cases) {
        MainDialog dialog;
        WirePeer peer;
        PeerDials(peer);
        ASSERT_TRUE(peer.Send(msg::kCallRequest, "0" + text::ToWire(c.name))) << c.what;
        QMessageBox* box = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QMessageBox*>(w); found && found->isVisible()) box = found;
            }
            return box != nullptr;
        })) << c.what;
        QString question = QString::fromUtf8("%1님으로부터 통화 요청이 왔습니다. \n허락하시겠습니까?");
        EXPECT_EQ(box->textFormat(), Qt::PlainText) << c.what;
        if (c.cut) {
            EXPECT_TRUE(box->text().contains(QChar(0x2026))) << c.what;  // the ellipsis
            EXPECT_LT(box->text().size(), 200) << c.what;
        } else {
            EXPECT_EQ(box->text(), question.arg(QString::fromStdString(c.name))) << c.what;
        }
        EXPECT_LE(box->frameGeometry().width(), box->screen()->availableGeometry().width()) << c.what;
        dialog.AnswerCallRequest(false);
    }
}

TEST(CommandLine, LauncherNumberAndAddress) {
    struct Case {
        const char* text;
        long launcher;
        const char* address;
    } cases[] = {
        {"", 0, ""},           {"1234", 1234, ""},  {"1234,10.0.0.7", 1234, "10.0.0.7"},
        {",10.0.0.7", 0, ""},  {"1234,", 1234, ""}, {"12ab,host", 12, "host"},
        {"x,host", 0, "host"},
    };
    for (const Case& c : cases) {
        CommandLine line = CommandLine::Parse(c.text);
        EXPECT_EQ(line.launcher, c.launcher) << c.text;
        EXPECT_EQ(line.address, c.address) << c.text;
    }
}

}  // namespace

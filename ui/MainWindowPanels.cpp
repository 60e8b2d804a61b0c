#include "ui/MainWindowPanels.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include "call/CallStatus.h"
#include "platform/InterfaceText.h"
#include "platform/WindowMessages.h"
#include "ui/LocalVideoWindow.h"
#include "ui/PeerVideoWindow.h"
#include "ui/SkinPainter.h"

namespace {

const char* const kTabText = "Kovany Wenlo";
constexpr ColourRef kTabColour = 0xE6AA96;  // RGB (150, 170, 230)

constexpr int kExitImageWidth = 16;
constexpr int kExitImageHeight = 15;
constexpr int kPeerTop = 25;
constexpr int kBarHeight = 45;
constexpr int kPanelHeight = 38;

}  // namespace

MainWindowPanels::Layout MainWindowPanels::LayOut(int cx, int cy, int peerWidth) {
    Layout layout;
    layout.exitButton = QRect(cx - 24, 4, kExitImageWidth, kExitImageHeight);
    layout.peerVideo = QRect((cx - peerWidth) / 2, kPeerTop, peerWidth, 0);
    layout.controlBar = QRect(1, cy - 46, cx - 2, kBarHeight);
    layout.statusPanel = QRect(3, cy - 84, cx - 6, kPanelHeight);
    return layout;
}

MainWindowPanels::MainWindowPanels(QWidget& window) : window_(window) {}

MainWindowPanels::~MainWindowPanels() = default;

void MainWindowPanels::CreateSkinAndExitButton() {
    skin_.LoadResourceBitmap(kMainSkinBitmap);
    exitButton_.Bind(kExitButton, &window_, kExitImageWidth, kExitImageHeight);
    exitButton_.move(202, 4);
    // The tips show also while another window is active.
    window_.setAttribute(Qt::WA_AlwaysShowToolTips);
}

void MainWindowPanels::CreatePanels(MessageTarget* mainWindow) {
    controlBar_.Create(&window_, mainWindow);
    statusPanel_.Create(&window_);
}

void MainWindowPanels::Paint(QPainter& painter) {
    PaintSkinnedWindow(painter, skin_, {0, 0, window_.width(), window_.height()}, kTabColour,
                       QString::fromUtf8(kTabText));
}

void MainWindowPanels::Arrange(PeerVideoWindow* peerVideo) {
    Layout layout = LayOut(window_.width(), window_.height(), peerVideo ? peerVideo->OuterWidth() : 0);
    exitButton_.move(layout.exitButton.topLeft());
    if (peerVideo) {
        peerVideo->move(layout.peerVideo.topLeft());
        peerVideo->show();
    }
    controlBar_.setGeometry(layout.controlBar);
    controlBar_.show();
    statusPanel_.setGeometry(layout.statusPanel);
    statusPanel_.show();
}

void MainWindowPanels::FollowMove(LocalVideoWindow& localVideo) {
    if (!localVideo.isVisible() || !localVideo.Pinned()) return;
    QRect main = window_.frameGeometry();
    localVideo.move(main.x() + main.width() + 1, main.y());
}

void MainWindowPanels::ShowStatusText(const std::string& text) { statusPanel_.Display().SetStatusText(text); }

void MainWindowPanels::ShowLocalVideoLook(int localVideoShown) {
    controlBar_.Button(ControlBar::kLocalVideoButton).SetLook(localVideoShown ? 0 : SkinButton::kDisabledLook);
}

void MainWindowPanels::ShowDisplayStateLook(int state) {
    bool noCall = state == display::kWaiting || state == display::kNotWaiting;
    controlBar_.Button(ControlBar::kHangUpButton).SetLook(noCall ? SkinButton::kDisabledLook : 0);
}

const std::vector<MainWindowPanels::MenuEntry>& MainWindowPanels::CommandMenu() {
    static const std::vector<MenuEntry> kMenu = {
        {cmd::kToggleLocalVideo, QT_TRANSLATE_NOOP("kovany", "내 화면 보기(&M)")},
        {cmd::kTogglePeerVideo, QT_TRANSLATE_NOOP("kovany", "상대방 보기(&P)")},
        {cmd::kHangUp, QT_TRANSLATE_NOOP("kovany", "연결 끊기(&D)")},
        {cmd::kSettings, QT_TRANSLATE_NOOP("kovany", "설정(&S)")},
        {cmd::kExit, QT_TRANSLATE_NOOP("kovany", "종료(&X)")},
        {cmd::kConnectDialog, QT_TRANSLATE_NOOP("kovany", "연결(&C)")},
        {cmd::kSavePeerPicture, QT_TRANSLATE_NOOP("kovany", "상대방 화면 저장(&C)")},
        {cmd::kApplyVideoSwitch, QT_TRANSLATE_NOOP("kovany", "비디오 보내기(&V)")},
    };
    return kMenu;
}

// Two captions share "&C": the menu moves between them on C and Return
// picks the one shown.
void MainWindowPanels::ShowCommandMenu(const QPoint& at, MessageTarget* mainWindow,
                                       const std::function<bool(int)>& available) {
    QMenu menu(&window_);
    menu.setFont(SkinFont(0));
    for (const MenuEntry& entry : CommandMenu()) {
        int command = entry.command;
        QAction* action = menu.addAction(text::TrQ(entry.caption), [mainWindow, command] {
            PostMessageTo(mainWindow, wm::kCommand, WParam(command), 0);
        });
        action->setEnabled(available(command));
    }
    menu.exec(at);
}

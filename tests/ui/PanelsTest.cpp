// The status panel, the control bar and its volume wedge, headless, with a
// fake mixer in place of the sound card's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "call/CallStatus.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeAudioMixer.h"
#include "tests/fakes/TestSupport.h"
#include "ui/ControlBar.h"
#include "ui/StatusPanel.h"

namespace {

using testing_support::PressKey;
using testing_support::PumpFor;

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

void Click(QWidget& widget) {
    QPoint centre(widget.width() / 2, widget.height() / 2);
    Mouse(widget, QEvent::MouseButtonPress, centre);
    Mouse(widget, QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

class StatusPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        panel.Create(nullptr);
        panel.resize(400, 38);
        status.RegisterNotifyWindows(&panel, &panel, &panel);
    }
    void TearDown() override { status.RegisterNotifyWindows(nullptr, nullptr, nullptr); }
    CallStatus& status = CallStatus::Instance();
    StatusPanel panel;
};

TEST_F(StatusPanelTest, ShowsTheTextAndIconsOfEveryStateAndFlagSet) {
    struct Case {
        int state, video, audio;
        const char* text;
        int connectionIcon, videoIcon, audioIcon;
    } cases[] = {
        {0, 0, 0, "대기중...", 151, 143, 150},     {1, 0, 0, "연결시도중...", 152, 143, 150},
        {2, 0, 0, "연결확인중...", 153, 143, 150}, {3, 1, 1, "연결됨...", 154, 146, 147},
        {3, 2, 2, "연결됨...", 154, 145, 149},     {3, 3, 3, "연결됨...", 154, 144, 148},
        {3, 1, 2, "연결됨...", 154, 146, 149},     {0, 0, 0, "대기중...", 151, 143, 150},
    };
    for (const Case& c : cases) {
        status.SetState(c.state);
        status.SetVideoFlags(0, true);
        status.SetAudioFlags(0, true);
        status.SetVideoFlags(c.video, true);
        status.SetAudioFlags(c.audio, true);
        PumpFor(5);
        const StatusDisplay& display = panel.Display();
        EXPECT_EQ(display.StatusText(), c.text) << c.state;
        EXPECT_EQ(display.ConnectionIcon(), c.connectionIcon) << c.state;
        EXPECT_EQ(display.VideoIcon(), c.videoIcon) << c.video;
        EXPECT_EQ(display.AudioIcon(), c.audioIcon) << c.audio;
    }
}

TEST_F(StatusPanelTest, StartsWithTheSpacedWaitingTextAndNoIcons) {
    StatusPanel fresh;
    fresh.Create(nullptr);
    EXPECT_EQ(fresh.Display().StatusText(), " 대기중...");
    EXPECT_EQ(fresh.Display().ConnectionIcon(), 0);
    // A not-yet-set value empties a slot.
    fresh.Display().SetVideoIcon(2);
    fresh.Display().SetVideoIcon(-1);
    EXPECT_EQ(fresh.Display().VideoIcon(), 0);
}

TEST_F(StatusPanelTest, DisplayAndItsSlotsFollowThePanelWidth) {
    EXPECT_EQ(panel.Display().geometry(), QRect(20, 5, 360, 40));
    StatusDisplay::Slots places = StatusDisplay::SlotsFor(360);
    EXPECT_EQ(places.text, QRect(25, 4, 295, 19));
    EXPECT_EQ(places.connection, QRect(6, 6, 18, 8));
    EXPECT_EQ(places.video, QRect(340, 4, 16, 10));
    EXPECT_EQ(places.audio, QRect(324, 4, 16, 16));
}

// The main window stands in for the receiver of the bar's commands.
class CommandSink : public MessageTarget {
  public:
    long OnMessage(unsigned message, WParam wParam, LParam) override {
        if (message == wm::kCommand) commands.push_back(int(wParam));
        return 0;
    }
    std::vector<int> commands;
};

class ControlBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto device = std::make_unique<FakeAudioMixer>(0, 65535);
        mixer = device.get();
        bar.Create(nullptr, &main, std::move(device));
        bar.resize(224, 45);
        PumpFor(5);
    }
    // Drags the wedge from a press at x to x, as the user does.
    void PressWedge(int x, int y) { Mouse(bar.Wedge(), QEvent::MouseButtonPress, {x, y}); }
    void DragWedge(int x) { Mouse(bar.Wedge(), QEvent::MouseMove, {x, 20}); }
    void ReleaseWedge(int x) { Mouse(bar.Wedge(), QEvent::MouseButtonRelease, {x, 20}, Qt::NoButton); }

    CommandSink main;
    FakeAudioMixer* mixer = nullptr;
    ControlBar bar;
};

TEST_F(ControlBarTest, StartsAtLevelThreeWithTheWedgeBesideTheVoiceButton) {
    EXPECT_EQ(bar.Wedge().Level(), 3);
    EXPECT_EQ(mixer->volume, 19661);  // 3/10 of 65535, rounded up
    EXPECT_EQ(bar.Button(ControlBar::kHangUpButton).geometry(), QRect(10, 7, 32, 32));
    EXPECT_EQ(bar.Button(ControlBar::kSettingsButton).geometry(), QRect(50, 7, 32, 32));
    EXPECT_EQ(bar.Button(ControlBar::kLocalVideoButton).geometry(), QRect(90, 7, 32, 32));
    EXPECT_EQ(bar.Button(ControlBar::kVoiceButton).geometry(), QRect(130, 11, 22, 27));
    EXPECT_EQ(bar.Wedge().geometry(), QRect(157, 8, 48, 27));
    EXPECT_EQ(bar.Button(ControlBar::kVoiceButton).toolTip(), QString::fromUtf8("음성을 켜거나 끕니다"));
    EXPECT_EQ(bar.Wedge().toolTip(), QString::fromUtf8("소리크기를 조절합니다."));
}

TEST_F(ControlBarTest, WedgePressesAndDragsSetTheLevels) {
    struct Step {
        const char* what;
        int x, y;
        int level;  // the wedge's level afterwards
        bool dragging;
    } steps[] = {
        {"press above the slope", 30, 5, 3, false},
        {"press below it", 12, 24, 2, true},
        {"drag to the right end", 47, 0, 10, true},
        {"drag to 22", 22, 0, 5, true},
        {"drag to -1", -1, 0, 1, true},
        {"drag to -4", -4, 0, 1, true},
        {"drag to -5", -5, 0, 0, true},
        {"drag far left", -60, 0, 0, true},
        {"drag back to 31", 31, 0, 7, true},
        {"release", 31, -1, 7, false},
        {"move without a drag", 5, 0, 7, false},
        {"press at the left edge", 0, 24, 0, true},
        {"press near the top right", 45, 4, 9, true},
    };
    for (const Step& s : steps) {
        std::string what = s.what;
        if (what.rfind("press", 0) == 0) {
            ReleaseWedge(0);
            PressWedge(s.x, s.y);
        } else if (what == "release") {
            ReleaseWedge(s.x);
        } else {
            DragWedge(s.x);
        }
        PumpFor(5);
        EXPECT_EQ(bar.Wedge().Level(), s.level) << s.what;
        EXPECT_EQ(bar.Wedge().Dragging(), s.dragging) << s.what;
        // Every level the user chose went to the mixer, and came back.
        EXPECT_EQ(mixer->volume, (65535 * s.level + 9) / 10) << s.what;
    }
}

TEST_F(ControlBarTest, MutingSwitchesTheOutputOffAndEveryMoveWritesZero) {
    SkinButton& voice = bar.Button(ControlBar::kVoiceButton);
    mixer->switchOn = true;
    Click(voice);
    PumpFor(5);
    EXPECT_TRUE(bar.Muted());
    EXPECT_FALSE(mixer->switchOn);
    PressWedge(40, 24);
    PumpFor(5);
    EXPECT_EQ(mixer->volume, 0);
    EXPECT_EQ(bar.Wedge().Level(), 0);  // the mixer's value read back
    ReleaseWedge(40);
    Click(voice);
    PumpFor(5);
    EXPECT_FALSE(bar.Muted());
    EXPECT_TRUE(mixer->switchOn);
    PressWedge(20, 24);
    PumpFor(5);
    EXPECT_EQ(bar.Wedge().Level(), 4);
    EXPECT_EQ(mixer->volume, 26214);
}

TEST_F(ControlBarTest, AVolumeChangedElsewhereMovesTheWedge) {
    mixer->volume = 52428;  // level 8
    mixer->Changed();
    PumpFor(5);
    EXPECT_EQ(bar.Wedge().Level(), 8);
    mixer->failReads = true;
    mixer->volume = 0;
    mixer->Changed();
    PumpFor(5);
    EXPECT_EQ(bar.Wedge().Level(), 8);
}

TEST_F(ControlBarTest, ButtonsForwardTheirCommandsAndKeysPressNothing) {
    for (int id : {ControlBar::kHangUpButton, ControlBar::kSettingsButton, ControlBar::kLocalVideoButton}) {
        Click(bar.Button(id));
    }
    PumpFor(5);
    EXPECT_EQ(main.commands, (std::vector<int>{1004, 1009, 1001}));
    main.commands.clear();
    for (QWidget* target : std::vector<QWidget*>{&bar, &bar.Button(1004), &bar.Button(1005), &bar.Wedge()}) {
        for (int key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) PressKey(target, key);
    }
    PumpFor(5);
    EXPECT_TRUE(main.commands.empty());
    EXPECT_FALSE(bar.Muted());
}

TEST(VolumeWedge, SegmentsFillTheDrawingAreaByLevel) {
    VolumeWedge wedge;
    wedge.resize(48, 27);
    struct Case {
        int level;
        std::size_t columns;
        int first, last;
    } cases[] = {{0, 0, 0, 0}, {1, 4, 2, 5}, {3, 12, 2, 15}, {9, 36, 2, 45}, {10, 36, 2, 45}};
    for (const Case& c : cases) {
        wedge.SetLevel(c.level);
        std::vector<int> columns = wedge.FilledColumns();
        ASSERT_EQ(columns.size(), c.columns) << c.level;
        if (columns.empty()) continue;
        EXPECT_EQ(columns.front(), c.first);
        EXPECT_EQ(columns.back(), c.last);
    }
    EXPECT_EQ(wedge.ColumnTop(2), 22);
    EXPECT_EQ(wedge.ColumnTop(45), 1);
    wedge.SetLevel(14);
    EXPECT_EQ(wedge.Level(), 10);
    wedge.SetLevel(-2);
    EXPECT_EQ(wedge.Level(), 0);
}

}  // namespace

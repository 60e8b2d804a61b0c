// The displayed call status: what it stores, and which registered window
// hears of which change.
#include <gtest/gtest.h>

#include <vector>

#include "call/CallStatus.h"
#include "platform/MessageTarget.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"

namespace {

using testing_support::RecordedMessage;
using testing_support::RecordingTarget;

// Each test starts from a known record: the process-wide one is shared.
class CallStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        status.RegisterNotifyWindows(nullptr, nullptr, nullptr);
        status.SetState(display::kWaiting);
        status.SetVideoFlags(0, true);
        status.SetAudioFlags(0, true);
        status.RegisterNotifyWindows(&stateWindow, &videoWindow, &audioWindow);
    }
    void TearDown() override { status.RegisterNotifyWindows(nullptr, nullptr, nullptr); }
    // The messages each window has received since the last call.
    std::vector<unsigned> Heard(RecordingTarget& window) {
        EXPECT_TRUE(window.Drain());
        std::vector<unsigned> heard;
        for (const RecordedMessage& m : window.messages) heard.push_back(m.message);
        window.messages.clear();
        return heard;
    }

    CallStatus& status = CallStatus::Instance();
    RecordingTarget stateWindow, videoWindow, audioWindow;
};

TEST_F(CallStatusTest, OnlyAChangedStateIsAnnouncedAndOnlyToTheStateWindow) {
    status.SetState(display::kWaiting);
    EXPECT_TRUE(Heard(stateWindow).empty());
    status.SetState(display::kTrying);
    status.SetState(display::kTrying);
    EXPECT_EQ(Heard(stateWindow), std::vector<unsigned>{wm::kStateChanged});
    EXPECT_EQ(status.State(), display::kTrying);
    EXPECT_TRUE(Heard(videoWindow).empty());
    EXPECT_TRUE(Heard(audioWindow).empty());
}

TEST_F(CallStatusTest, FlagUpdatesAreAlwaysAnnouncedToTheirOwnWindow) {
    struct Step {
        bool video;
        int bits;
        bool on;
        int expected;
    } steps[] = {
        {true, media::kOwnSent, true, 1},
        {true, media::kPeerReceived, true, 3},
        {true, media::kOwnSent, false, 2},
        {true, media::kOwnSent, false, 2},
        {true, 0, false, 0},
        {false, media::kPeerReceived, true, 2},
        {false, media::kOwnSent, true, 3},
        {false, media::kPeerReceived, false, 1},
        {false, 0, true, 0},
    };
    for (const Step& s : steps) {
        if (s.video) {
            status.SetVideoFlags(s.bits, s.on);
        } else {
            status.SetAudioFlags(s.bits, s.on);
        }
        RecordingTarget& told = s.video ? videoWindow : audioWindow;
        RecordingTarget& other = s.video ? audioWindow : videoWindow;
        unsigned message = s.video ? wm::kVideoFlagsChanged : wm::kAudioFlagsChanged;
        EXPECT_EQ(Heard(told), std::vector<unsigned>{message}) << s.bits << " " << s.on;
        EXPECT_TRUE(Heard(other).empty());
        EXPECT_EQ(s.video ? status.VideoFlags() : status.AudioFlags(), s.expected) << s.bits << " " << s.on;
    }
    EXPECT_TRUE(Heard(stateWindow).empty());
}

TEST_F(CallStatusTest, ChangesForAnUnregisteredWindowAreStoredButNotPosted) {
    status.RegisterNotifyWindows(&stateWindow, nullptr, nullptr);
    status.SetVideoFlags(media::kOwnSent, true);
    status.SetAudioFlags(media::kPeerReceived, true);
    status.SetState(display::kConnected);
    EXPECT_EQ(status.VideoFlags(), media::kOwnSent);
    EXPECT_EQ(status.AudioFlags(), media::kPeerReceived);
    EXPECT_EQ(Heard(stateWindow), std::vector<unsigned>{wm::kStateChanged});
    EXPECT_TRUE(Heard(videoWindow).empty());
    EXPECT_TRUE(Heard(audioWindow).empty());
}

// One window may hear all three kinds, as the status panel does.
TEST_F(CallStatusTest, OneWindowRegisteredForAllHearsEveryKindInOrder) {
    status.RegisterNotifyWindows(&stateWindow, &stateWindow, &stateWindow);
    status.SetState(display::kConfirming);
    status.SetVideoFlags(media::kPeerReceived, true);
    status.SetAudioFlags(media::kOwnSent, true);
    EXPECT_EQ(Heard(stateWindow),
              (std::vector<unsigned>{wm::kStateChanged, wm::kVideoFlagsChanged, wm::kAudioFlagsChanged}));
}

}  // namespace

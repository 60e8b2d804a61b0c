// Two video channels in one process call each other over loopback with the
// real codec module and the test pattern at the fastest line speed and
// quality 7: each side's peer window shows the other's picture, which
// matches the test pattern frame it carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "call/BandwidthRecord.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeVideoWindows.h"
#include "tests/fakes/TestSupport.h"
#include "video/VideoChannel.h"
#include "wire/PacketHeader.h"

using testing_support::FakeLocalVideo;
using testing_support::FakePeerWindow;
using testing_support::Picture;
using testing_support::PumpUntil;

namespace {

const char* const kAddressA = "127.0.0.75";
const char* const kAddressB = "127.0.0.76";

struct Side {
    Side(const char* own, const char* peer) : own(own), peer(peer) {
        window.onMessage = [this](const testing_support::RecordedMessage& m) {
            if (m.message == wm::kVideoSocket) channel.OnSocketEvent(m.wParam, m.lParam);
        };
        channel.SetNotify(&window, wm::kVideoSocket);
        channel.SetVideoWindows(&camera, &peerWindow);
        channel.SetPeerAddress(peer);
    }
    // Every socket binds the settings' LocalAddress when it is made; one
    // process plays both sides by switching it around each side's sockets.
    void BindHere() const { SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", own); }

    const char* own;
    const char* peer;
    VideoChannel channel;
    testing_support::RecordingTarget window;
    FakeLocalVideo camera{176, 144};
    FakePeerWindow peerWindow;
};

// The lowest PSNR of `samples` pictures shown on a side against the test
// pattern frames they carry.
double LowestPsnr(FakePeerWindow& window, int samples) {
    double lowest = 99;
    int taken = 0;
    int lastShown = -1;
    PumpUntil(
        [&] {
            int shown = window.view.framesShown.load();
            if (shown == lastShown) return false;
            lastShown = shown;
            Picture picture = window.view.Current();
            int number = testing_support::ReadFrameNumber(picture);
            if (number < 0) return false;
            Picture sent = testing_support::DrawTestPicture(picture.width, picture.height, std::uint32_t(number));
            lowest = std::min(lowest, testing_support::Psnr(sent, picture));
            return ++taken == samples;
        },
        15000);
    return taken == samples ? lowest : 0;
}

TEST(VideoCall, EachSideShowsThePeersTestPatternAtThirtyDecibelsOrMore) {
    testing_support::UseCodecModule();
    testing_support::TempConfigHome home;
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", 7);
    BandwidthRecord fastest;
    fastest.SetLineSpeed(SettingsStore::LineSpeedAt(4));

    Side a(kAddressA, kAddressB);
    Side b(kAddressB, kAddressA);
    for (Side* side : {&a, &b}) {
        side->channel.SetBudget(fastest.videoBudget);
        side->BindHere();
        side->channel.ListenVideo(port::kVideo);
    }
    for (Side* side : {&a, &b}) {
        side->BindHere();
        side->channel.ConnectVideo(side->peer, port::kVideo);
    }
    ASSERT_TRUE(PumpUntil([&] { return a.channel.IsActive() && b.channel.IsActive(); }));

    for (Side* side : {&a, &b}) {
        SCOPED_TRACE(side->own);
        double psnr = LowestPsnr(side->peerWindow, 10);
        RecordProperty(std::string("lowest_psnr_db_") + side->own, std::to_string(psnr));
        EXPECT_GE(psnr, 30.0);
        EXPECT_EQ(side->peerWindow.stream.PictureWidth(), 176);
        EXPECT_EQ(side->peerWindow.stream.PictureHeight(), 144);
    }
    for (Side* side : {&a, &b}) {
        side->channel.DisconnectVideo();
        side->channel.StopListening();
    }
}

}  // namespace

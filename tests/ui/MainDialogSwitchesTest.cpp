// The main window's video and voice switches and its failures, with a fake
// camera, WAV-file sound devices and a peer that speaks the wire protocol.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio/wavfile/WavFileWriter.h"
#include "call/CallStatus.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeCamera.h"
#include "tests/fakes/TestSupport.h"
#include "tests/fakes/WirePeer.h"
#include "ui/LocalVideoWindow.h"
#include "ui/MainDialog.h"
#include "video/DriverMessages.h"
#include "video/VideoChannel.h"
#include "video/capture/CaptureDriverCatalog.h"
#include "wire/PacketHeader.h"

namespace {

using namespace testing_support;

constexpr const char* kSelf = "127.0.0.2";
constexpr const char* kPeer = "127.0.0.3";
const std::string kName = text::ToWire("바보");

const char* const kCameraMissing = "에러!|캡처 장치를 찾을 수 없습니다.";
const char* const kVoiceDeviceFailed = "에러|Audio Device를 열수 없읍니다.";
const char* const kConnectFailed = "에러|연결에 실패했습니다.";

std::string Le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

enum class Act {
    Open,                   // the window opens and applies both switches
    VideoOffWhileSending,   // in a call, own video flowing, the user switches video off
    VideoOffBeforeSending,  // in a call whose peer never asked for video, the same
    PeerPicture352,         // in a call, the peer's stream of 352 x 288 starts
    CallNobody,             // a call by hand to an address where nobody listens
    CameraUnplugged,        // in a call, own video flowing, the camera is pulled out; plugged in, a new call
};

struct Flow {
    const char* name;
    FrameSize camera;  // what the camera delivers, and what the settings ask
    int cameraFails;
    bool voiceDeviceMissing;
    Act act;
    std::vector<std::string> boxes;  // every notice shown, in order
    int useVideo;                    // USERINFO UseVideo afterwards
    int imageSize;                   // SIZEINFO ImageSize afterwards (-1: not written)
    bool peerVideoOff;               // whether the peer was sent PeerVideoOff
};

void PrintTo(const Flow& flow, std::ostream* out) { *out << flow.name; }

class MainDialogSwitches : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
        catalog.Add(std::make_shared<FakeCameraProvider>(std::vector<std::string>{"Fake camera"}, camera));
        // The user accepts the peer's call; every notice is recorded.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            if (r.buttons != MessageButtons::Ok) return MessageAnswer::Yes;
            boxes.push_back(r.caption + "|" + r.text);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override { SetMessageBoxAnswerer({}); }

    void Arrange(const Flow& flow) {
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kSelf);
        SettingsStore::WriteNumber(settings::kUserInfo, "RunCount", 1);
        SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "Fake camera");
        SettingsStore::WritePictureSize(flow.camera.width, flow.camera.height);
        camera->size = flow.camera;
        camera->sizes = {flow.camera};
        camera->openFails = flow.cameraFails;
        std::string input = home.Path() + "/in.wav";
        WavFileWriter silence;
        ASSERT_TRUE(silence.Open(input, nullptr));
        ASSERT_TRUE(silence.Append(nullptr, 8000 * 5));
        SettingsStore::WriteText(settings::kAudioInfo, "InputDevice",
                                 "wav:" + (flow.voiceDeviceMissing ? home.Path() + "/none/in.wav" : input));
        SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", "wav:" + home.Path() + "/out.wav");
    }

    // The window opens; its posted video switch runs before anything else.
    void Open() {
        dialog = std::make_unique<MainDialog>();
        dialog->LocalVideo().UseCaptureDrivers(&catalog, nullptr);
        QCoreApplication::sendPostedEvents();
    }

    // The peer calls, the user accepts and the call starts; with askForVideo the
    // peer also takes the window's own video.
    void Call(bool askForVideo) {
        ASSERT_TRUE(PumpUntil([&] {
            if (control.Connect(kPeer, kSelf, port::kControl)) return true;
            control.Close();
            return false;
        }));
        ASSERT_TRUE(control.Send(msg::kCallRequest, "1" + kName));
        WireMessage m;
        ASSERT_TRUE(control.ReadUntil(msg::kVoiceReady, m));
        if (!askForVideo) return;
        ASSERT_TRUE(videoIn.Listen(kPeer, port::kVideo));
        ASSERT_TRUE(control.Send(msg::kVideoReady));
        ASSERT_TRUE(videoIn.Accept());
        ASSERT_TRUE(PumpUntil([&] { return dialog->Calls().Video().IsActive() == 1; }));
    }

    // Switches video off as the settings would, hangs up, and tells whether
    // PeerVideoOff reached the peer before the HangUp.
    bool SwitchVideoOffAndHangUp() {
        SettingsStore::WriteNumber(settings::kUserInfo, "UseVideo", 1);
        dialog->OnMessage(wm::kCommand, cmd::kApplyVideoSwitch, 0);
        dialog->OnMessage(wm::kCommand, cmd::kHangUp, 0);
        bool sawOff = false;
        WireMessage m;
        while (control.Read(m) && m.type != msg::kHangUp) sawOff |= m.type == msg::kPeerVideoOff;
        EXPECT_EQ(m.type, msg::kHangUp);
        return sawOff;
    }

    void Run(const Flow& flow) {
        Arrange(flow);
        Open();
        switch (flow.act) {
            case Act::Open:
                break;
            case Act::VideoOffWhileSending:
            case Act::VideoOffBeforeSending:
                Call(flow.act == Act::VideoOffWhileSending);
                peerVideoOff = SwitchVideoOffAndHangUp();
                break;
            case Act::PeerPicture352: {
                Call(false);
                ASSERT_TRUE(PumpUntil([&] {
                    if (videoOut.Connect(kPeer, kSelf, port::kVideo)) return true;
                    videoOut.Close();
                    return false;
                }));
                PacketHeader header{16, msg::kVideoFormat, 0};
                unsigned char bytes[kPacketHeaderSize];
                header.Encode(bytes);
                ASSERT_TRUE(videoOut.SendRaw(std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + Le32(1) +
                                             Le32(352) + Le32(288) + Le32(kFourccKxvc)));
                EXPECT_TRUE(PumpUntil([&] { return dialog->size() == QSize(402, 408); }))
                    << dialog->width() << "x" << dialog->height();
                break;
            }
            case Act::CameraUnplugged: {
                Call(true);
                ASSERT_TRUE(camera->lost);
                std::thread([&] { camera->lost(); }).join();  // the driver's own thread
                ASSERT_TRUE(PumpUntil([&] { return dialog->LocalVideo().CaptureReady() == 0; }));
                EXPECT_EQ(CallStatus::Instance().VideoFlags() & media::kOwnSent, 0) << "the status shows video sent";
                dialog->OnMessage(wm::kCommand, cmd::kHangUp, 0);
                WireMessage m;
                while (control.Read(m) && m.type != msg::kHangUp) peerVideoOff |= m.type == msg::kPeerVideoOff;
                // Plugged in again, before the next caller's connection is accepted.
                dialog->OnMessage(wm::kControlEvent, wm::kIncomingAccepted, 0);
                EXPECT_EQ(dialog->LocalVideo().CaptureReady(), 1) << "the camera back is not opened at the next call";
                break;
            }
            case Act::CallNobody:
                dialog->SetAddressToCall("127.0.0.9");
                dialog->OnMessage(wm::kCommand, cmd::kCallAddress, 0);
                ASSERT_TRUE(PumpUntil([&] { return !boxes.empty() && boxes.back() == kConnectFailed; }));
                // Manual mode: the window stays and waits for calls again.
                ASSERT_TRUE(PumpUntil([&] {
                    if (control.Connect(kPeer, kSelf, port::kControl)) return true;
                    control.Close();
                    return false;
                }));
                EXPECT_TRUE(dialog->isVisible());
                break;
        }
    }

    TempConfigHome home;
    std::shared_ptr<FakeCameraState> camera = std::make_shared<FakeCameraState>();
    CaptureDriverCatalog catalog;
    std::vector<std::string> boxes;
    std::unique_ptr<MainDialog> dialog;
    WirePeer control, videoIn, videoOut;
    bool peerVideoOff = false;
};

const Flow kFlows[] = {
    {"camera that cannot open", {176, 144}, 1, false, Act::Open, {kCameraMissing}, 1, -1, false},
    {"camera of normal size", {176, 144}, 0, false, Act::Open, {}, 0, 0, false},
    {"camera of large size", {352, 288}, 0, false, Act::Open, {}, 0, 1, false},
    {"voice device that cannot open", {176, 144}, 0, true, Act::Open, {kVoiceDeviceFailed}, 0, 0, false},
    {"video off while it is sent", {176, 144}, 0, false, Act::VideoOffWhileSending, {}, 1, 0, true},
    {"video off before it is sent", {176, 144}, 0, false, Act::VideoOffBeforeSending, {}, 1, 0, false},
    {"peer picture of 352 x 288", {176, 144}, 0, false, Act::PeerPicture352, {}, 0, 0, false},
    {"manual call nobody answers", {176, 144}, 0, false, Act::CallNobody, {kConnectFailed}, 0, 0, false},
    {"camera unplugged in a call", {176, 144}, 0, false, Act::CameraUnplugged, {kCameraMissing}, 0, 0, true},
};

class MainDialogFlows : public MainDialogSwitches, public ::testing::WithParamInterface<Flow> {};

TEST_P(MainDialogFlows, EndAsTheUserExpects) {
    const Flow& flow = GetParam();
    Run(flow);
    EXPECT_EQ(boxes, flow.boxes);
    EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "UseVideo"), flow.useVideo);
    std::string imageSize;
    SettingsStore::ReadText(settings::kSizeInfo, "ImageSize", imageSize);
    EXPECT_EQ(imageSize, flow.imageSize < 0 ? "" : std::to_string(flow.imageSize));
    EXPECT_EQ(peerVideoOff, flow.peerVideoOff);
    EXPECT_EQ(dialog->VoiceOn(), flow.voiceDeviceMissing ? 0 : 1);
    EXPECT_EQ(dialog->LocalVideoShown(), flow.cameraFails || flow.useVideo ? 0 : 1);
}

// In a call with own video flowing, the user hides the local window with
// button 1001, confirms the settings, and shows the window again: the
// button's look follows the window each time, and the status goes on
// telling of the call.
TEST_F(MainDialogSwitches, TheLocalVideoButtonFollowsTheWindowAndTheStatusTheCall) {
    Arrange({"normal camera", {176, 144}, 0, false, Act::Open, {}, 0, 0, false});
    Open();
    Call(true);
    dialog->SetSettingsDialog([] { return true; });
    SkinButton& button = dialog->Panels().Bar().Button(ControlBar::kLocalVideoButton);
    const StatusDisplay& status = dialog->Panels().Status().Display();
    ASSERT_TRUE(PumpUntil([&] { return status.StatusText() == "연결됨..."; }));
    struct Step {
        const char* what;
        int command;
        bool windowShown;
        int look;
    } steps[] = {
        {"hidden with 1001", cmd::kToggleLocalVideo, false, SkinButton::kDisabledLook},
        {"settings confirmed", cmd::kSettings, false, SkinButton::kDisabledLook},
        {"shown with 1001", cmd::kToggleLocalVideo, true, 0},
        {"settings confirmed again", cmd::kSettings, true, 0},
    };
    for (const Step& step : steps) {
        dialog->OnMessage(wm::kCommand, WParam(step.command), 0);
        PumpFor(20);
        EXPECT_EQ(dialog->LocalVideo().isVisible(), step.windowShown) << step.what;
        EXPECT_EQ(button.CurrentImage(), step.look) << step.what;
        EXPECT_EQ(status.StatusText(), "연결됨...") << step.what;
        EXPECT_EQ(dialog->Calls().Video().IsActive(), 1) << step.what;  // own video goes on
    }
}

std::string FlowName(const ::testing::TestParamInfo<Flow>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(VideoAndVoiceSwitches, MainDialogFlows, ::testing::ValuesIn(kFlows), FlowName);

}  // namespace

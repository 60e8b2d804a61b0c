#include <gtest/gtest.h>

#include <cstring>

#include "call/BandwidthRecord.h"
#include "call/CallManager.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"
#include "video/DriverMessages.h"
#include "wire/PacketHeader.h"

namespace {

using namespace testing_support;

constexpr const char* kCallee = "127.0.0.2";
constexpr const char* kCaller = "127.0.0.3";

void Deliver(CallManager& manager, std::uint32_t type, const std::string& payload) {
    PacketBuffer buffer;
    buffer.Allocate(1024);
    buffer.type = type;
    buffer.length = static_cast<std::uint32_t>(payload.size());
    std::memcpy(buffer.payload, payload.data(), payload.size());
    manager.OnControlMessage(buffer);
}

std::string RecordWithVideoBudget(std::int32_t videoBudget, std::size_t size = BandwidthRecord::kSize) {
    BandwidthRecord record;
    record.videoBudget = videoBudget;
    std::string bytes(std::max(size, BandwidthRecord::kSize), '\0');
    record.Encode(reinterpret_cast<unsigned char*>(bytes.data()));
    bytes.resize(size, '\x7f');
    return bytes;
}

class CallManagerTest : public ::testing::Test {
  protected:
    TempConfigHome home;
    RecordingTarget window;
};

TEST_F(CallManagerTest, BudgetsFollowTheLineSpeedTable) {
    struct Case {
        int index;
        std::int32_t total;
        std::int32_t video;
    } cases[] = {{0, 4075, 2095}, {1, 6875, 4895}, {2, 15875, 13895}, {3, 31875, 29895}, {4, 127875, 125895}};
    for (const Case& c : cases) {
        SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", c.index);
        CallManager manager;
        EXPECT_EQ(manager.OwnRecord().totalBudget, c.total);
        EXPECT_EQ(manager.OwnRecord().videoBudget, c.video);
        EXPECT_EQ(manager.OwnRecord().voiceBudget, 1980);
        EXPECT_EQ(manager.Video().Budget(), c.video);
    }
}

TEST_F(CallManagerTest, APeersBandwidthOnlyEverLowersTheBudget) {
    struct Case {
        int ownIndex;
        std::int32_t peerVideo;
        std::size_t payloadSize;
        std::int32_t expected;
    } cases[] = {
        {0, 125895, 44, 2095},  // a faster peer changes nothing
        {3, 2095, 44, 2095},    // a slower peer lowers it
        {3, 2095, 0, 29895},    // an empty payload changes nothing
        {3, 2095, 43, 29895},   // too short to be a record
        {3, 13895, 60, 13895},  // longer: its first 44 bytes count
    };
    for (const Case& c : cases) {
        SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", c.ownIndex);
        CallManager manager;
        RecordingTarget window;
        ASSERT_EQ(manager.Listen(&window), 1);
        Deliver(manager, msg::kBandwidth, RecordWithVideoBudget(c.peerVideo, c.payloadSize));
        EXPECT_EQ(manager.Video().Budget(), c.expected) << c.ownIndex << " " << c.payloadSize;
        // Bandwidth posts nothing: the message after it is the first to arrive.
        Deliver(manager, msg::kPeerVideoOn, "");
        ASSERT_TRUE(PumpUntil([&] { return !window.Codes(wm::kControlMessage).empty(); }));
        EXPECT_EQ(window.Codes(wm::kControlMessage), std::vector<WParam>{msg::kPeerVideoOn});
    }
}

TEST_F(CallManagerTest, CallRequestSetsAutoModeAndTheCutToFitPeerName) {
    CallManager manager;
    manager.Listen(&window);
    std::string name = text::ToWire("바보");
    Deliver(manager, msg::kCallRequest, "1" + name);
    EXPECT_EQ(manager.AutoMode(), 1);
    EXPECT_EQ(manager.PeerName(), "바보");
    Deliver(manager, msg::kCallRequest, "0" + name);
    EXPECT_EQ(manager.AutoMode(), 0);
    Deliver(manager, msg::kCallRequest, "0" + std::string(400, 'n'));
    EXPECT_EQ(manager.PeerName(), std::string(259, 'n'));
    Deliver(manager, msg::kCallRequest, "");  // no digit, no name: ignored
    EXPECT_EQ(manager.PeerName(), std::string(259, 'n'));
    ASSERT_TRUE(PumpUntil([&] { return window.Codes(wm::kControlMessage).size() == 3; }));
    PumpFor(20);
    EXPECT_EQ(window.Codes(wm::kControlMessage).size(), 3u);
}

TEST_F(CallManagerTest, ConnectWhileDiallingOrInACallIsRefusedWithAMessageBox) {
    std::vector<std::string> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r.caption + "|" + r.text);
        return MessageAnswer::Ok;
    });
    SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kCaller);
    CallManager manager;
    ASSERT_EQ(manager.Connect("127.0.0.9", &window), 1);
    EXPECT_EQ(manager.Connect("127.0.0.9", &window), 0);
    manager.StartCall({}, 1, 0, 0);
    manager.CancelConnect();
    EXPECT_EQ(manager.Connect("127.0.0.9", &window), 0);
    EXPECT_EQ(manager.Listen(&window), 0);
    SetMessageBoxAnswerer({});
    EXPECT_EQ(boxes, (std::vector<std::string>{"에러|현재 연결 시도중입니다.", "에러|현재 연결 중입니다.",
                                               "에러|현재 연결 중입니다."}));
}

// Two call managers over loopback, driven the way the main window drives them.
class TwoManagers : public ::testing::Test {
  protected:
    void SetUp() override {
        SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 4);
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kCallee);
        callee = std::make_unique<CallManager>();
        ASSERT_EQ(callee->Listen(&calleeWindow), 1);
        SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 0);
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kCaller);
        caller = std::make_unique<CallManager>();
        ASSERT_EQ(caller->Connect(kCallee, &callerWindow), 1);
        ASSERT_TRUE(PumpUntil([&] {
            return Saw(callerWindow, wm::kControlEvent, wm::kOutgoingConnected) &&
                   Saw(calleeWindow, wm::kControlEvent, wm::kIncomingAccepted);
        }));
        std::string request = "0" + text::ToWire("바보");
        caller->SendIfConnected(msg::kCallRequest, request.data(), request.size());
        ASSERT_TRUE(PumpUntil([&] { return Saw(calleeWindow, wm::kControlMessage, msg::kCallRequest); }));
    }
    static bool Saw(const RecordingTarget& target, unsigned message, WParam code) {
        auto codes = target.Codes(message);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    TempConfigHome home;
    RecordingTarget calleeWindow, callerWindow;
    std::unique_ptr<CallManager> callee, caller;
};

TEST_F(TwoManagers, AcceptedCallExchangesBandwidthAndMediaReadiness) {
    EXPECT_EQ(callee->PeerName(), "바보");
    EXPECT_EQ(callee->IsCallee(), 1);
    EXPECT_EQ(caller->IsCallee(), 0);
    callee->SendIfConnected(msg::kCallAccept, "b", 1);
    callee->StartCall({1, 176, 144, std::int32_t(kFourccKxvc)}, 1, 0, 1);
    ASSERT_TRUE(PumpUntil([&] { return Saw(callerWindow, wm::kControlMessage, msg::kCallAccept); }));
    caller->StartCall({0, 0, 0, std::int32_t(kFourccKxvc)}, 1, 0, 1);
    ASSERT_TRUE(PumpUntil([&] {
        return Saw(callerWindow, wm::kControlMessage, msg::kVideoReady) &&
               Saw(callerWindow, wm::kControlMessage, msg::kVoiceReady) &&
               Saw(calleeWindow, wm::kControlMessage, msg::kVideoReady) &&
               Saw(calleeWindow, wm::kControlMessage, msg::kVoiceReady);
    }));
    // The faster callee comes down to the slower caller's budget.
    EXPECT_EQ(callee->Video().Budget(), 2095);
    EXPECT_EQ(caller->Video().Budget(), 2095);
    EXPECT_EQ(callee->PeerRecord().captureWidth, 0);
    EXPECT_EQ(caller->PeerRecord().captureWidth, 176);
    EXPECT_EQ(caller->PeerRecord().compression, std::int32_t(kFourccKxvc));
    EXPECT_EQ(callee->PeerAddress(), kCaller);
    EXPECT_EQ(caller->PeerAddress(), kCallee);
    EXPECT_FALSE(Saw(callerWindow, wm::kControlMessage, msg::kBandwidth));

    // New settings during the call re-send Bandwidth: the caller receives the
    // callee's new record, and both keep the smaller budget.
    EXPECT_EQ(caller->PeerRecord().videoBudget, 125895);
    callee->SetLineSpeed(SettingsStore::LineSpeedAt(2));
    ASSERT_TRUE(PumpUntil([&] { return caller->PeerRecord().videoBudget == 13895; }));
    EXPECT_EQ(caller->PeerRecord().totalBudget, 15875);
    EXPECT_EQ(callee->Video().Budget(), 2095);
    EXPECT_EQ(caller->Video().Budget(), 2095);

    // Hang-up: the caller says so and ends; the callee hears HangUp, then the close.
    caller->SendIfConnected(msg::kHangUp);
    caller->StopMedia();
    caller->EndCall();
    ASSERT_TRUE(PumpUntil([&] { return Saw(calleeWindow, wm::kControlEvent, wm::kPeerClosed); }));
    EXPECT_TRUE(Saw(calleeWindow, wm::kControlMessage, msg::kHangUp));
    EXPECT_TRUE(Saw(callerWindow, wm::kControlEvent, wm::kCallEnded));
    EXPECT_EQ(caller->IsConnected(), 0);
}

TEST_F(TwoManagers, RejectedCallEndsBothSides) {
    callee->SendIfConnected(msg::kCallReject, "b", 1);
    callee->EndCall();
    ASSERT_TRUE(PumpUntil([&] { return Saw(callerWindow, wm::kControlMessage, msg::kCallReject); }));
    EXPECT_TRUE(Saw(calleeWindow, wm::kControlEvent, wm::kCallEnded));
    // The callee can wait for the next call at once.
    EXPECT_EQ(callee->Listen(&calleeWindow), 1);
}

}  // namespace

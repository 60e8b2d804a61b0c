#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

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
    // An address of the tests' own: a manager listening on every address
    // would take the control port from the other copies on this machine.
    CallManagerTest() { SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", "127.0.7.1"); }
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

TEST_F(CallManagerTest, APeersBandwidthOnlyEverLowersTheBudgetOfTheCallItCameIn) {
    struct Case {
        const char* what;
        int ownIndex;
        bool inCall;
        std::int32_t peerVideo;
        std::size_t payloadSize;
        std::int32_t expected;
    } cases[] = {
        {"a faster peer changes nothing", 0, true, 125895, 44, 2095},
        {"a slower peer lowers it", 3, true, 2095, 44, 2095},
        {"an empty payload changes nothing", 3, true, 2095, 0, 29895},
        {"too short to be a record", 3, true, 2095, 43, 29895},
        {"longer: its first 44 bytes count", 3, true, 13895, 60, 13895},
        {"no budget at all stops the video", 3, true, 0, 44, 0},
        {"before any call it is ignored", 3, false, 2095, 44, 29895},
    };
    for (const Case& c : cases) {
        SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", c.ownIndex);
        CallManager manager;
        RecordingTarget window;
        ASSERT_EQ(manager.Listen(&window), 1);
        if (c.inCall) manager.StartCall({}, 1, 0, 0);
        Deliver(manager, msg::kBandwidth, RecordWithVideoBudget(c.peerVideo, c.payloadSize));
        EXPECT_EQ(manager.Video().Budget(), c.expected) << c.what;
        // Bandwidth posts nothing: the message after it is the first to arrive.
        Deliver(manager, msg::kPeerVideoOn, "");
        ASSERT_TRUE(PumpUntil([&] { return !window.Codes(wm::kControlMessage).empty(); })) << c.what;
        EXPECT_EQ(window.Codes(wm::kControlMessage), std::vector<WParam>{msg::kPeerVideoOn}) << c.what;
        // The next call starts from the own record again.
        manager.EndCall();
        EXPECT_EQ(manager.Video().Budget(), manager.OwnRecord().videoBudget) << c.what;
        manager.StopMedia();
    }
}

// New settings during a call meet a peer's Bandwidth on the control receive
// thread: whichever comes last, the budget ends as the smaller of the two
// records, never above what the peer announced.
TEST_F(CallManagerTest, NewSettingsNeverLiftTheBudgetOverABandwidthArrivingMeanwhile) {
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 4);
    CallManager manager;
    manager.StartCall({}, 1, 0, 0);
    const std::string fast = RecordWithVideoBudget(125895), slow = RecordWithVideoBudget(2095);
    std::atomic<int> round{0};
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        while (!done.load()) {
            int now = round.load();
            if (now <= 0) continue;
            Deliver(manager, msg::kBandwidth, slow);
            round.store(-now);
        }
    });
    int lifted = 0;
    for (int i = 1; i <= 200000 && lifted == 0; ++i) {
        Deliver(manager, msg::kBandwidth, fast);
        round.store(i);
        // Each round starts the settings a little later, so that some round
        // meets the Bandwidth halfway whatever the two threads' speeds.
        for (volatile int spin = 0; spin < i % 400; spin = spin + 1) {
        }
        manager.SetLineSpeed(SettingsStore::LineSpeedAt(4));
        while (round.load() != -i) {
        }
        if (manager.Video().Budget() != 2095) lifted = i;
    }
    done.store(true);
    receiver.join();
    EXPECT_EQ(lifted, 0) << "the budget stayed above the peer's after round " << lifted;
    manager.EndCall();
    manager.StopMedia();
}

// The caller's digit is no answer for this side: the auto mode stays what
// this side set, whatever the request says.
TEST_F(CallManagerTest, TheFirstCallRequestNamesThePeerCutToFitAndLeavesAutoModeAlone) {
    struct Case {
        const char* what;
        std::string payload;
        int ownAutoMode;
        std::string name;
        bool posted;
    } cases[] = {
        {"a \"1\" request to a plain copy", "1" + text::ToWire("바보"), 0, "바보", true},
        {"a \"0\" request to a copy set to answer", "0" + text::ToWire("바보"), 1, "바보", true},
        {"a long name is cut", "0" + std::string(400, 'n'), 0, std::string(259, 'n'), true},
        {"no digit, no name: ignored", "", 0, "", false},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        CallManager manager;
        manager.SetAutoMode(c.ownAutoMode);
        manager.Listen(&target);
        Deliver(manager, msg::kCallRequest, c.payload);
        EXPECT_EQ(manager.AutoMode(), c.ownAutoMode) << c.what;
        EXPECT_EQ(manager.PeerName(), c.name) << c.what;
        // A later request of the same connection changes nothing.
        Deliver(manager, msg::kCallRequest, "1later");
        EXPECT_EQ(manager.AutoMode(), c.ownAutoMode) << c.what;
        EXPECT_EQ(manager.PeerName(), c.posted ? c.name : "later") << c.what;
        ASSERT_TRUE(PumpUntil([&] { return !target.Codes(wm::kControlMessage).empty(); })) << c.what;
        PumpFor(20);
        EXPECT_EQ(target.Codes(wm::kControlMessage).size(), 1u) << c.what;
        manager.Control().Close();
    }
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
        ASSERT_TRUE(PumpUntil([&] { return Saw(callerWindow, wm::kControlEvent, wm::kOutgoingConnected); }));
        std::string request = "0" + text::ToWire("바보");
        caller->SendIfConnected(msg::kCallRequest, request.data(), request.size());
        ASSERT_TRUE(PumpUntil([&] {
            return Saw(calleeWindow, wm::kControlEvent, wm::kIncomingAccepted) &&
                   Saw(calleeWindow, wm::kControlMessage, msg::kCallRequest);
        }));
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

// The answer the caller took in its last call does not let a peer's
// Bandwidth in before this side, now the callee, has accepted a call.
TEST_F(TwoManagers, AfterAnOutgoingCallTheNextListenTakesNoBandwidthBeforeTheCall) {
    callee->SendIfConnected(msg::kCallAccept, "b", 1);
    ASSERT_TRUE(PumpUntil([&] { return Saw(callerWindow, wm::kControlMessage, msg::kCallAccept); }));
    caller->EndCall();
    ASSERT_TRUE(PumpUntil([&] { return Saw(calleeWindow, wm::kControlEvent, wm::kPeerClosed); }));
    callee->EndCall();

    SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kCaller);
    ASSERT_EQ(caller->Listen(&callerWindow), 1);
    SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kCallee);
    ASSERT_EQ(callee->Connect(kCaller, &calleeWindow), 1);
    ASSERT_TRUE(PumpUntil([&] { return Saw(calleeWindow, wm::kControlEvent, wm::kOutgoingConnected); }));
    const std::int32_t budgetBefore = caller->Video().Budget();
    std::string record = RecordWithVideoBudget(100);
    callee->SendIfConnected(msg::kBandwidth, record.data(), record.size());
    // Messages are read in order: once the request is in, the Bandwidth was too.
    std::string request = "0" + text::ToWire("바보");
    callee->SendIfConnected(msg::kCallRequest, request.data(), request.size());
    ASSERT_TRUE(PumpUntil([&] { return Saw(callerWindow, wm::kControlMessage, msg::kCallRequest); }));
    EXPECT_EQ(caller->IsCallee(), 1);
    EXPECT_EQ(caller->PeerRecord().videoBudget, BandwidthRecord{}.videoBudget);
    EXPECT_EQ(caller->Video().Budget(), budgetBefore);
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

// Faults from outside during a call between two real copies: the peer
// killed outright in each display state, and a WAV device that disappears.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/CallPair.h"

namespace {

using e2e::CallPair;
using e2e::kQuestion;
using e2e::PhoneProcess;

#ifdef KOVANY_SANITIZED
constexpr int kNoticeMs = 5000;  // the sanitizers slow every step
#else
constexpr int kNoticeMs = 1000;
#endif

// A copy killed outright (SIGKILL: no hang-up, no close of its own) in each
// display state: the kernel closes its connections, and the other copy,
// in manual mode, listens again within a second.
TEST(CallFaults, APeerKilledInEachDisplayStateLeavesTheOtherListeningWithinASecond) {
    struct Case {
        const char* what;
        bool killCaller;
        bool answered;  // killed in the call (3) rather than while the question is open
    };
    const Case cases[] = {
        {"callee killed while the caller waits for the answer (1)", false, false},
        {"caller killed while the callee asks the question (2)", true, false},
        {"caller killed in the call (3)", true, true},
        {"callee killed in the call (3)", false, true},
    };
    for (const Case& c : cases) {
        CallPair pair("127.0.0.24", "127.0.0.25");
        ASSERT_TRUE(pair.Start()) << c.what << "\n" << pair.Traces();
        PhoneProcess& killed = c.killCaller ? pair.caller : pair.callee;
        PhoneProcess& survivor = c.killCaller ? pair.callee : pair.caller;
        if (c.answered) {
            ASSERT_TRUE(pair.Connect(1)) << c.what << "\n" << pair.Traces();
        } else {
            ASSERT_TRUE(pair.caller.Command("1003 " + pair.calleeAddress)) << c.what;
            ASSERT_TRUE(pair.callee.WaitForTrace(kQuestion)) << c.what << "\n" << pair.Traces();
            ASSERT_TRUE(pair.caller.WaitForTrace("display state 1")) << c.what << "\n" << pair.Traces();
            EXPECT_EQ(pair.caller.CountInTrace("display state 3"), 0) << c.what;
        }
        killed.Signal(SIGKILL);
        ASSERT_TRUE(killed.WaitForExit()) << c.what;
        EXPECT_TRUE(survivor.WaitForTraceCount("control listening", 2, kNoticeMs)) << c.what << "\n"
                                                                                   << survivor.Trace();
        EXPECT_TRUE(survivor.WaitForTrace("display state 0", kNoticeMs)) << c.what;
        EXPECT_TRUE(survivor.Command("1002")) << c.what << ": the survivor no longer answers";
    }
}

// In auto mode (a launcher's call, answered without asking) a copy ends
// with its call: when the peer is killed outright in the call, the survivor
// ends too, within the same bound.
TEST(CallFaults, APeerKilledInAnAutoModeCallEndsTheSurvivorWithinASecond) {
    for (bool killCaller : {false, true}) {
        PhoneProcess callee;
        ASSERT_TRUE(callee.Start(PhoneProcess::At("127.0.0.25", "FD")));
        ASSERT_TRUE(callee.WaitUntilRunning()) << callee.Trace();
        PhoneProcess caller;
        ASSERT_TRUE(caller.Start(PhoneProcess::At("127.0.0.24", "FD,127.0.0.25")));
        ASSERT_TRUE(caller.WaitForTrace("display state 3")) << caller.Trace();
        ASSERT_TRUE(callee.WaitForTrace("display state 3")) << callee.Trace();
        PhoneProcess& killed = killCaller ? caller : callee;
        PhoneProcess& survivor = killCaller ? callee : caller;
        killed.Signal(SIGKILL);
        ASSERT_TRUE(killed.WaitForExit());
        EXPECT_TRUE(survivor.WaitForExit(kNoticeMs)) << (killCaller ? "callee" : "caller") << " went on\n"
                                                     << survivor.Trace();
    }
}

// A WAV device gone during a call: the recording file deleted, or the
// folder of the playback file replaced by a plain file (which not even root
// can write into). The open file serves the call under way; the next call
// cannot open the device and goes on without that medium, with one line on
// standard error, and nothing crashes.
TEST(CallFaults, AWavDeviceGoneDuringACallLeavesTheNextCallWithoutThatMedium) {
    struct Case {
        const char* what;
        bool input;  // the caller's recording, else the callee's playback
    };
    for (const Case c : {Case{"recording file deleted", true}, Case{"playback folder made unwritable", false}}) {
        CallPair pair("127.0.0.24", "127.0.0.25");
        // The ring opens the output too: only the call's own tries are counted.
        pair.settings["AUDIOINFO/Ring"] = "0";
        ASSERT_TRUE(pair.Start()) << pair.Traces();
        ASSERT_TRUE(pair.Connect(1)) << c.what << "\n" << pair.Traces();
        ASSERT_TRUE(pair.CarriesVoiceAndVideo(1)) << c.what << "\n" << pair.Traces();
        std::string gone = c.input ? pair.InputOf(pair.caller) : pair.OutputOf(pair.callee);
        if (c.input) {
            ASSERT_EQ(std::remove(gone.c_str()), 0);
        } else {
            // The playback file moves to a folder of its own, which is then
            // taken away and replaced by a file of the same name.
            std::string folder = gone.substr(0, gone.rfind('/'));
            ASSERT_TRUE(QDir().rename(QString::fromStdString(folder), QString::fromStdString(folder + ".gone")));
            std::ofstream(folder) << "not a folder";
        }
        // The call under way goes on to its end.
        ASSERT_TRUE(pair.HangUp(1, pair.caller)) << c.what << "\n" << pair.Traces();

        PhoneProcess& lacking = c.input ? pair.caller : pair.callee;
        const std::string line = std::string("audio: cannot open ") + (c.input ? "input" : "output");
        ASSERT_TRUE(pair.Connect(2)) << c.what << "\n" << pair.Traces();
        for (PhoneProcess* side : {&pair.caller, &pair.callee}) {
            EXPECT_TRUE(side->WaitForTraceCount("video first peer frame decoded", 2, 15000)) << c.what;
        }
        ASSERT_TRUE(lacking.WaitForTrace(line)) << c.what << "\n" << lacking.Trace();
        // The other direction still carries voice; the lacking one only
        // silence.
        EXPECT_TRUE(pair.Hears(pair.caller)) << c.what << "\n" << pair.Traces();
        if (c.input) {
            EXPECT_FALSE(e2e::WavEndsInSound(pair.OutputOf(pair.callee))) << c.what;
        }
        ASSERT_TRUE(pair.HangUp(2, pair.callee)) << c.what << "\n" << pair.Traces();
        EXPECT_EQ(lacking.CountInTrace(line), 1) << c.what << "\n" << lacking.Trace();
        for (PhoneProcess* side : {&pair.caller, &pair.callee}) EXPECT_TRUE(side->Command("1002")) << c.what;
    }
}

}  // namespace

// A network namespace of the test's own, with its loopback up, in which a
// link between two addresses can be cut without a close: every packet
// between them is dropped by a policy rule ahead of the local routes.
class CuttableNetwork {
  public:
    CuttableNetwork() : name_("kovany-cut-" + std::to_string(::getpid())) {
        Run("ip netns del " + name_ + " 2>/dev/null");
        ready_ = Run("ip netns add " + name_) && Inside("ip link set lo up");
    }
    ~CuttableNetwork() { Run("ip netns del " + name_); }
    bool Ready() const { return ready_; }
    std::string Path() const { return "/run/netns/" + name_; }
    // Drops everything between a and b, both ways; neither side is told.
    bool Cut(const std::string& a, const std::string& b) {
        if (!Inside("ip rule add pref 10 from " + a + " to " + b + " blackhole") ||
            !Inside("ip rule add pref 11 from " + b + " to " + a + " blackhole")) {
            return false;
        }
        if (localMoved_) return true;
        localMoved_ = Inside("ip rule add pref 100 lookup local") && Inside("ip rule del pref 0");
        return localMoved_;
    }
    // The link is back.
    bool Restore() { return Inside("ip rule del pref 10") && Inside("ip rule del pref 11"); }

  private:
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    bool Inside(const std::string& command) { return Run("ip netns exec " + name_ + " " + command); }
    std::string name_;
    bool ready_ = false;
    bool localMoved_ = false;  // the local routes are looked up behind the cut's rules
};

// The link cut in a call, with no close and no reset reaching either side,
// and the silence limit set to 6 s (the 30 s of the benchmark's outages
// would make a long test). A 3 s cut is sat out: the call goes on, each
// sender replaces its stalled video connection, and each side decodes the
// peer's pictures again. A cut beyond the limit ends the call on both sides
// with the notice, and both listen again.
TEST(CallFaults, ACutShorterThanTheSilenceLimitIsSatOutAndALongerOneEndsTheCallWithANotice) {
    CuttableNetwork network;
    ASSERT_TRUE(network.Ready()) << "ip netns add failed (the test needs root)";
    CallPair pair("127.0.0.2", "127.0.0.3");
    pair.networkNamespace = network.Path();
    pair.settings["NETWORKINFO/LostAfterSeconds"] = "6";
    ASSERT_TRUE(pair.Start()) << pair.Traces();
    ASSERT_TRUE(pair.Connect(1)) << pair.Traces();
    ASSERT_TRUE(pair.CarriesVoiceAndVideo(1)) << pair.Traces();

    ASSERT_TRUE(network.Cut(pair.callerAddress, pair.calleeAddress));
    QThread::msleep(3000);
    ASSERT_TRUE(network.Restore());
    QElapsedTimer timer;
    timer.start();
    for (PhoneProcess* side : {&pair.caller, &pair.callee}) {
        EXPECT_TRUE(side->WaitForTraceCount("video first peer frame decoded", 2, 10000)) << side->Trace();
    }
    std::printf("3 s cut: both copies decode the peer's video again %lld ms after the link\n",
                static_cast<long long>(timer.elapsed()));
    EXPECT_TRUE(pair.Hears(pair.caller)) << pair.Traces();
    for (PhoneProcess* side : {&pair.caller, &pair.callee}) {
        EXPECT_EQ(side->CountInTrace("control listening"), 1) << side->Trace();
        EXPECT_EQ(side->CountInTrace("connection lost"), 0) << side->Trace();
    }

    ASSERT_TRUE(network.Cut(pair.callerAddress, pair.calleeAddress));
    const std::string notice = "message box [에러] 상대방과의 연결이 끊어졌습니다.";
    for (PhoneProcess* side : {&pair.caller, &pair.callee}) {
        EXPECT_TRUE(side->WaitForTrace(notice, 15000)) << side->Trace();
        EXPECT_TRUE(side->WaitForTraceCount("control listening", 2)) << side->Trace();
    }
    ASSERT_TRUE(network.Restore());
    EXPECT_TRUE(pair.caller.Command("1002"));
    EXPECT_TRUE(pair.callee.Command("1002"));
}

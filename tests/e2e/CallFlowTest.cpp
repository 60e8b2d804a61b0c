// Two real copies of the phone call each other over 127.0.0.2 and 127.0.0.3.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::kQuestion;
using e2e::PhoneProcess;

PhoneProcess::Options SideAt(const std::string& address, const std::string& commandLine = {}) {
    PhoneProcess::Options options = PhoneProcess::At(address, commandLine);
    options.settings["NETWORKINFO/InternetSpeed"] = "4";
    return options;
}

TEST(CallFlow, LauncherDrivenCallIsAnsweredHungUpAndBothCopiesEnd) {
    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(SideAt("127.0.0.3", "FD")));
    ASSERT_TRUE(callee.WaitUntilRunning()) << callee.Trace();

    PhoneProcess caller;
    ASSERT_TRUE(caller.Start(SideAt("127.0.0.2", "FD,127.0.0.3")));
    ASSERT_TRUE(caller.WaitForTrace("display state 3")) << caller.Trace();
    ASSERT_TRUE(callee.WaitForTrace("display state 3")) << callee.Trace();

    // Bandwidth, VideoReady and VoiceReady cross both ways.
    for (PhoneProcess* side : {&caller, &callee}) {
        EXPECT_TRUE(side->WaitForTrace("control received 0x100a 44")) << side->Trace();
        EXPECT_TRUE(side->WaitForTrace("control received 0x1006 0")) << side->Trace();
        EXPECT_TRUE(side->WaitForTrace("control received 0x1008 0")) << side->Trace();
    }
    // The callee answered without asking: its own launcher started it.
    EXPECT_EQ(callee.Trace().find("통화 요청"), std::string::npos);

    caller.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(caller.WaitForExit(10000, &status)) << caller.Trace();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(callee.WaitForTrace("control received 0x1002 0")) << callee.Trace();
    ASSERT_TRUE(callee.WaitForExit(10000, &status)) << callee.Trace();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    auto lines = caller.LauncherLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("100 ", 0), 0u) << lines[0];
    EXPECT_GT(std::stol(lines[0].substr(4)), 0);
    EXPECT_EQ(lines[1], "1 0");
    EXPECT_EQ(lines[2], "0 0");
}

// Two copies waiting for calls, questions left to be answered from outside.
struct ManualPair {
    PhoneProcess caller, callee;
    bool Start() {
        for (auto [side, address] : {std::pair{&caller, "127.0.0.2"}, std::pair{&callee, "127.0.0.3"}}) {
            PhoneProcess::Options options = SideAt(address);
            options.messageAnswer = "wait";
            if (!side->Start(options) || !side->WaitUntilRunning()) return false;
        }
        return true;
    }
};

const char* const kPeerHungUpNotice = "[알림] 상대방이 연결을 끊었읍니다.";

TEST(CallFlow, ACallAnsweredByHandIsHungUpAndASecondCallFollowsBetweenTheSameCopies) {
    ManualPair pair;
    ASSERT_TRUE(pair.Start()) << pair.caller.Trace() << pair.callee.Trace();
    PhoneProcess& a = pair.caller;
    PhoneProcess& b = pair.callee;
    EXPECT_FALSE(b.Answer("yes"));  // nothing is asked yet

    // Each call is placed by a, answered by hand on b; the first is hung up
    // by a, the second by b, and each side's peer shows the notice.
    for (int call = 1; call <= 2; ++call) {
        PhoneProcess& hangsUp = call == 1 ? a : b;
        PhoneProcess& isTold = call == 1 ? b : a;
        ASSERT_TRUE(a.Command("1003 127.0.0.3")) << a.Trace();
        ASSERT_TRUE(b.WaitForTraceCount(kQuestion, call)) << b.Trace();
        // Unanswered, nothing is accepted and no media is offered.
        EXPECT_EQ(a.CountInTrace("display state 3"), call - 1);
        EXPECT_EQ(b.CountInTrace("control sent 0x1006"), call - 1);
        ASSERT_TRUE(b.Answer("yes")) << b.Trace();
        for (PhoneProcess* side : {&a, &b}) {
            ASSERT_TRUE(side->WaitForTraceCount("display state 3", call)) << side->Trace();
            EXPECT_TRUE(side->WaitForTraceCount("control received 0x1006 0", call)) << side->Trace();
            EXPECT_TRUE(side->WaitForTraceCount("control received 0x1008 0", call)) << side->Trace();
        }
        ASSERT_TRUE(hangsUp.Command("1004")) << hangsUp.Trace();
        EXPECT_TRUE(isTold.WaitForTraceCount(kPeerHungUpNotice, 1)) << isTold.Trace();
        EXPECT_EQ(hangsUp.CountInTrace(kPeerHungUpNotice), call - 1);
        for (PhoneProcess* side : {&a, &b}) {
            // Back to waiting for calls, in manual mode the copy stays.
            EXPECT_TRUE(side->WaitForTraceCount("control listening", call + 1)) << side->Trace();
        }
    }
    for (PhoneProcess* side : {&a, &b}) {
        side->Signal(SIGTERM);
        int status = -1;
        ASSERT_TRUE(side->WaitForExit(10000, &status)) << side->Trace();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Places a call from caller to the callee at 127.0.0.3 and answers it on the
// callee. It is the callee's question number `question`; once it is
// connected each side has had the given number of connected calls.
bool CallAndAnswer(PhoneProcess& caller, PhoneProcess& callee, int question, int callerCalls, int calleeCalls) {
    if (!caller.Command("1003 127.0.0.3") || !callee.WaitForTraceCount(kQuestion, question)) return false;
    if (!callee.Answer("yes")) return false;
    for (auto [side, calls] : {std::pair{&caller, callerCalls}, std::pair{&callee, calleeCalls}}) {
        if (!side->WaitForTraceCount("display state 3", calls) ||
            !side->WaitForTraceCount("control received 0x1008 0", calls)) {
            return false;
        }
    }
    return true;
}

// Whether process pid holds file open.
bool HoldsOpen(pid_t pid, const QString& file) {
    QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == file) return true;
    }
    return false;
}

TEST(CallFlow, TheMicrophoneIsOpenOnlyWhileACallCarriesVoice) {
    // The callee records from an ALSA device whose file plugin opens its
    // recording when the device opens and closes it when it closes.
    QTemporaryDir home;
    const QString recording = home.filePath("microphone.raw");
    QFile silence(recording);
    ASSERT_TRUE(silence.open(QIODevice::WriteOnly));
    silence.write(QByteArray(8000 * 2 * 60, '\0'));
    silence.close();
    QFile asoundrc(home.filePath(".asoundrc"));
    ASSERT_TRUE(asoundrc.open(QIODevice::WriteOnly));
    asoundrc.write(QString("pcm.phone_microphone { type file slave.pcm \"null\" file \"/dev/null\" "
                           "infile \"%1\" format \"raw\" }\n")
                       .arg(recording)
                       .toUtf8());
    asoundrc.close();

    PhoneProcess caller, callee;
    PhoneProcess::Options calleeSide = SideAt("127.0.0.3");
    calleeSide.messageAnswer = "wait";
    calleeSide.environment["HOME"] = home.path().toStdString();
    calleeSide.settings["AUDIOINFO/InputDevice"] = "phone_microphone";
    calleeSide.settings["AUDIOINFO/OutputDevice"] = "null";
    ASSERT_TRUE(callee.Start(calleeSide));
    ASSERT_TRUE(caller.Start(SideAt("127.0.0.2")));
    ASSERT_TRUE(callee.WaitUntilRunning()) << callee.Trace();
    ASSERT_TRUE(caller.WaitUntilRunning()) << caller.Trace();
    auto open = [&] { return HoldsOpen(callee.Pid(), recording); };
    EXPECT_FALSE(e2e::WaitUntil(open, 1000)) << "the microphone is open while the phone waits";

    ASSERT_TRUE(CallAndAnswer(caller, callee, 1, 1, 1)) << caller.Trace() << callee.Trace();
    EXPECT_TRUE(e2e::WaitUntil(open, 5000)) << "no microphone in a call" << callee.Trace();

    ASSERT_TRUE(callee.Command("1004")) << callee.Trace();
    ASSERT_TRUE(callee.WaitForTraceCount("control listening", 2)) << callee.Trace();
    EXPECT_TRUE(e2e::WaitUntil([&] { return !open(); }, 5000)) << "the microphone stays open after the call";
    EXPECT_FALSE(e2e::WaitUntil(open, 1000)) << "the microphone opens again while the phone waits";
    for (PhoneProcess* side : {&caller, &callee}) {
        side->Signal(SIGTERM);
        EXPECT_TRUE(side->WaitForExit()) << side->Trace();
    }
}

TEST(CallFlow, ARefusedCallIsShownToTheCallerAndBothWaitForTheNextCall) {
    ManualPair pair;
    ASSERT_TRUE(pair.Start()) << pair.caller.Trace() << pair.callee.Trace();
    PhoneProcess& a = pair.caller;
    PhoneProcess& b = pair.callee;
    ASSERT_TRUE(a.Command("1003 127.0.0.3"));
    ASSERT_TRUE(b.WaitForTrace(kQuestion)) << b.Trace();
    ASSERT_TRUE(b.Answer("no"));
    EXPECT_TRUE(a.WaitForTrace("control received 0x1005 4")) << a.Trace();
    EXPECT_TRUE(a.WaitForTrace("[에러] 상대방이 통화를 거부했습니다.")) << a.Trace();
    for (PhoneProcess* side : {&a, &b}) {
        EXPECT_TRUE(side->WaitForTraceCount("control listening", 2)) << side->Trace();
        EXPECT_EQ(side->CountInTrace("display state 3"), 0) << side->Trace();
        EXPECT_EQ(side->CountInTrace("control sent 0x1006"), 0) << side->Trace();
    }
    EXPECT_EQ(b.CountInTrace("message box"), 1) << b.Trace();  // only the question
    // What follows: the same copies call again, and this time it is taken.
    EXPECT_TRUE(CallAndAnswer(a, b, 2, 1, 1)) << a.Trace() << b.Trace();
}

TEST(CallFlow, NewSettingsDuringACallReachThePeer) {
    ManualPair pair;
    ASSERT_TRUE(pair.Start()) << pair.caller.Trace() << pair.callee.Trace();
    PhoneProcess& a = pair.caller;
    PhoneProcess& b = pair.callee;
    ASSERT_TRUE(CallAndAnswer(a, b, 1, 1, 1)) << a.Trace() << b.Trace();
    ASSERT_TRUE(b.WaitForTrace("video sending")) << b.Trace();
    EXPECT_EQ(a.CountInTrace("control received 0x100a 44"), 1);
    // The callee's user picks the slowest line and switches video off.
    b.WriteSetting("NETWORKINFO/InternetSpeed", "0");
    b.WriteSetting("USERINFO/UseVideo", "1");
    ASSERT_TRUE(b.Command("1009")) << b.Trace();
    EXPECT_TRUE(a.WaitForTraceCount("control received 0x100a 44", 2)) << a.Trace();
    EXPECT_TRUE(a.WaitForTrace("control received 0x100c 0")) << a.Trace();
    EXPECT_EQ(a.CountInTrace("display state 0"), 1);  // the call goes on
}

TEST(CallFlow, APeerKilledDuringACallLeavesTheOtherWaitingForTheNextCall) {
    for (bool killCallee : {true, false}) {
        ManualPair pair;
        ASSERT_TRUE(pair.Start()) << pair.caller.Trace() << pair.callee.Trace();
        ASSERT_TRUE(CallAndAnswer(pair.caller, pair.callee, 1, 1, 1)) << pair.caller.Trace() << pair.callee.Trace();
        PhoneProcess& victim = killCallee ? pair.callee : pair.caller;
        PhoneProcess& survivor = killCallee ? pair.caller : pair.callee;
        victim.Signal(SIGKILL);
        ASSERT_TRUE(victim.WaitForExit());
        EXPECT_TRUE(survivor.WaitForTraceCount("display state 0", 2)) << survivor.Trace();
        EXPECT_TRUE(survivor.WaitForTraceCount("control listening", 2)) << survivor.Trace();
        EXPECT_EQ(survivor.CountInTrace(kPeerHungUpNotice), 0) << survivor.Trace();
        // A new copy in the dead one's place calls or is called as before.
        PhoneProcess replacement;
        PhoneProcess::Options options = SideAt(killCallee ? "127.0.0.3" : "127.0.0.2");
        options.messageAnswer = "wait";
        ASSERT_TRUE(replacement.Start(options));
        ASSERT_TRUE(replacement.WaitUntilRunning()) << replacement.Trace();
        PhoneProcess& caller = killCallee ? survivor : replacement;
        PhoneProcess& callee = killCallee ? replacement : survivor;
        EXPECT_TRUE(CallAndAnswer(caller, callee, killCallee ? 1 : 2, killCallee ? 2 : 1, killCallee ? 1 : 2))
            << caller.Trace() << callee.Trace();
    }
}

}  // namespace

namespace {

using e2e::PhoneProcess;

PhoneProcess::Options Alone(const std::string& commandLine = {}) { return PhoneProcess::At("127.0.0.2", commandLine); }

TEST(StartUp, ASecondCopyRaisesTheFirstAndEnds) {
    PhoneProcess first;
    ASSERT_TRUE(first.Start(Alone()));
    ASSERT_TRUE(first.WaitForTrace("control listening")) << first.Trace();
    for (const char* commandLine : {"", "setup"}) {
        PhoneProcess second;
        auto options = Alone(commandLine);
        options.environment["XDG_CONFIG_HOME"] = first.ConfigHome();
        ASSERT_TRUE(second.Start(options));
        int status = -1;
        ASSERT_TRUE(second.WaitForExit(10000, &status)) << commandLine;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(first.CountInTrace("kovany-phone: raise requested"), 2);
    EXPECT_EQ(first.CountInTrace("control listening"), 1);
    first.Signal(SIGINT);
    ASSERT_TRUE(first.WaitForExit());
}

TEST(StartUp, FirstRunQuestionComesUntilItIsAnsweredYes) {
    for (const char* answer : {"no", "yes"}) {
        PhoneProcess phone;
        auto options = Alone();
        options.settings.erase("USERINFO/RunCount");
        options.messageAnswer = answer;
        ASSERT_TRUE(phone.Start(options));
        ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
        EXPECT_EQ(phone.CountInTrace("[알림] 처음 실행 하시기전에 환경설정을 먼저 해주세요."), 1);
        // Yes runs the settings (confirmed unattended) before the window; No does not.
        EXPECT_EQ(phone.CountInTrace("settings dialog confirmed"), std::string(answer) == "yes" ? 1 : 0);
        phone.Signal(SIGTERM);
        ASSERT_TRUE(phone.WaitForExit());
        QFile ini(QString::fromStdString(phone.ConfigHome() + "/RezureZezi/qeb.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll().contains("RunCount=1"), std::string(answer) == "yes") << answer;
    }
}

TEST(StartUp, SetupRunsOnlyTheSettingsAndEnds) {
    for (const char* answer : {"yes", "no"}) {
        PhoneProcess phone;
        auto options = Alone("SETUP");
        options.settings.erase("USERINFO/RunCount");  // no first-run question either
        options.messageAnswer = answer;
        ASSERT_TRUE(phone.Start(options));
        int status = -1;
        ASSERT_TRUE(phone.WaitForExit(10000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(phone.CountInTrace(std::string("settings dialog ") +
                                     (std::string(answer) == "yes" ? "confirmed" : "cancelled")),
                  1)
            << phone.Trace();
        EXPECT_EQ(phone.CountInTrace("message box"), 0) << phone.Trace();
        EXPECT_EQ(phone.CountInTrace("control listening"), 0);
    }
}

TEST(StartUp, CommandsFromAnotherProgramReachTheMainWindow) {
    PhoneProcess phone;
    ASSERT_TRUE(phone.Start(Alone()));
    ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
    EXPECT_FALSE(phone.Command("1005"));  // no such command
    EXPECT_TRUE(phone.Command("1010"));
    ASSERT_TRUE(phone.WaitForExit()) << phone.Trace();
    EXPECT_FALSE(phone.Command("1010"));  // nobody answers any more
}

}  // namespace

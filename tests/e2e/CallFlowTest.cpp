// Two real copies of the phone call each other over 127.0.0.2 and 127.0.0.3.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QFile>

#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

PhoneProcess::Options SideAt(const std::string& address, const std::string& commandLine = {}) {
    PhoneProcess::Options options = PhoneProcess::At(address, commandLine);
    options.settings["NETWORKINFO/InternetSpeed"] = "4";
    return options;
}

TEST(CallFlow, LauncherDrivenCallIsAnsweredHungUpAndBothCopiesEnd) {
    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(SideAt("127.0.0.3")));
    ASSERT_TRUE(callee.WaitForTrace("control listening")) << callee.Trace();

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
    // The callee answered without asking: the request carried the digit 1.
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
        phone.Signal(SIGTERM);
        ASSERT_TRUE(phone.WaitForExit());
        QFile ini(QString::fromStdString(phone.ConfigHome() + "/RezureZezi/qeb.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll().contains("RunCount=1"), std::string(answer) == "yes") << answer;
    }
}

TEST(StartUp, SetupRunsOnlyTheSettingsAndEnds) {
    PhoneProcess phone;
    ASSERT_TRUE(phone.Start(Alone("SETUP")));
    ASSERT_TRUE(phone.WaitForExit());
    EXPECT_EQ(phone.CountInTrace("control listening"), 0);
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

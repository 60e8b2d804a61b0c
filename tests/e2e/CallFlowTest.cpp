// Two real copies of the phone call each other over 127.0.0.2 and 127.0.0.3.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

PhoneProcess::Options SideAt(const std::string& address, const std::string& commandLine = {}) {
    PhoneProcess::Options options;
    options.commandLine = commandLine;
    options.settings = {
        {"NETWORKINFO/LocalAddress", address},
        {"NETWORKINFO/InternetSpeed", "4"},
        {"USERINFO/RunCount", "1"},
    };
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

// Video between two real copies of the phone over 127.0.0.2 and 127.0.0.3,
// each with the "Test pattern" camera at 176 x 144: each side sends its
// pictures and decodes the other's.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

PhoneProcess::Options VideoSideAt(const std::string& address, const std::string& commandLine = {}) {
    PhoneProcess::Options options;
    options.commandLine = commandLine;
    options.settings = {
        {"NETWORKINFO/LocalAddress", address},
        {"NETWORKINFO/InternetSpeed", "4"},
        {"USERINFO/RunCount", "1"},
        {"USERINFO/UseVideo", "0"},
        {"USERINFO/VideoQuality", "7"},
        {"USERINFO/CAPTUREDRIVER", "Test pattern"},
        {"SIZEINFO/ImageSize", "0"},
    };
    return options;
}

TEST(VideoCall, EachCopySendsItsTestPatternAndDecodesThePeers) {
    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(VideoSideAt("127.0.0.3")));
    ASSERT_TRUE(callee.WaitForTrace("control listening")) << callee.Trace();
    PhoneProcess caller;
    ASSERT_TRUE(caller.Start(VideoSideAt("127.0.0.2", "FD,127.0.0.3")));

    for (PhoneProcess* side : {&caller, &callee}) {
        EXPECT_TRUE(side->WaitForTrace("video sending 176x144", 15000)) << side->Trace();
        EXPECT_TRUE(side->WaitForTrace("video peer stream 176x144", 15000)) << side->Trace();
        EXPECT_TRUE(side->WaitForTrace("video first peer frame decoded", 15000)) << side->Trace();
        EXPECT_EQ(side->CountInTrace("refused"), 0) << side->Trace();
    }
    caller.Signal(SIGTERM);
    EXPECT_TRUE(caller.WaitForExit()) << caller.Trace();
    callee.Signal(SIGTERM);
    EXPECT_TRUE(callee.WaitForExit()) << callee.Trace();
}

}  // namespace

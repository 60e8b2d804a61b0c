#include <gtest/gtest.h>

#include <future>

#include "app/InstanceServer.h"
#include "app/StartUp.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"

namespace {

using namespace testing_support;

// Sends a request from another thread, as another program would, while the
// UI thread answers it.
std::string RequestWhilePumping(const std::string& line) {
    auto answer = std::async(std::launch::async, [line] { return InstanceServer::Request(line); });
    PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
}

TEST(InstanceServer, TakesCommandsOfKnownIdsWithPlainAddresses) {
    TempConfigHome home;
    InstanceServer server;
    ASSERT_TRUE(server.Claim());
    int raised = 0;
    std::vector<std::pair<int, std::string>> commands;
    server.SetHandlers({[&] { ++raised; },
                        [&](int id, const std::string& address) {
                            commands.emplace_back(id, address);
                            return std::string();
                        }});
    struct Case {
        const char* request;
        const char* answer;
    } cases[] = {
        {"raise", "ok"},
        {"command 1004", "ok"},
        {"command 1003 127.0.0.3", "ok"},
        {"command 1016 phone.example", "ok"},
        {"command 1005", "error: unknown command id"},
        {"command 1004 10.0.0.1", "error: bad address"},
        {"command 1003 a b", "error: too many words"},
        {"command", "error: unknown command id"},
        {"reboot", "error: unknown request"},
    };
    for (const Case& c : cases) EXPECT_EQ(RequestWhilePumping(c.request), c.answer) << c.request;
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(commands,
              (std::vector<std::pair<int, std::string>>{
                  {cmd::kHangUp, ""}, {cmd::kCallAddress, "127.0.0.3"}, {cmd::kConnectDialog, "phone.example"}}));
}

TEST(InstanceServer, EachSettingsLocationHasItsOwnSocket) {
    std::string first, second;
    {
        TempConfigHome home;
        first = InstanceServer::SocketPath();
    }
    {
        TempConfigHome home;
        second = InstanceServer::SocketPath();
    }
    EXPECT_NE(first, second);
}

TEST(StartUp, SetupWordInAnyLetterCaseAndNothingElse) {
    struct Case {
        const char* text;
        bool setup;
    } cases[] = {{"setup", true},   {"SETUP", true},   {"Setup", true}, {" setup", false},
                 {"setup ", false}, {"setupx", false}, {"", false},     {"1234,setup", false}};
    for (const Case& c : cases) EXPECT_EQ(startup::IsSetupWord(c.text), c.setup) << c.text;
}

}  // namespace

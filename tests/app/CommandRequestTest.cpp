#include <gtest/gtest.h>

#include "app/CommandRequest.h"
#include "platform/WindowMessages.h"

namespace {

using Verb = CommandRequest::Verb;

TEST(CommandRequest, ParsesEachRequestAndRefusesEverythingElse) {
    struct Case {
        std::string line;
        std::string reason;  // empty: a request
        Verb verb = Verb::Ping;
        int id = 0;
        std::string address = {};
        bool yes = false;
    } cases[] = {
        {"ping", "", Verb::Ping, 0, "", false},
        {"raise", "", Verb::Raise, 0, "", false},
        {"raise\r", "", Verb::Raise, 0, "", false},
        {"  command   1004  ", "", Verb::Command, cmd::kHangUp, "", false},
        {"command 1003 127.0.0.3", "", Verb::Command, cmd::kCallAddress, "127.0.0.3", false},
        {"command 1016 phone.example", "", Verb::Command, cmd::kConnectDialog, "phone.example", false},
        {"command 1003 " + std::string(259, 'a'), "", Verb::Command, cmd::kCallAddress, std::string(259, 'a'), false},
        {"answer yes", "", Verb::Answer, 0, "", true},
        {"answer no", "", Verb::Answer, 0, "", false},
        {"command 1003 " + std::string(260, 'a'), "bad address"},
        {"command 1004 10.0.0.1", "bad address"},
        {"command 1003 a b", "too many words"},
        {"raise now", "too many words"},
        {"command", "unknown command id"},
        {"command 1005", "unknown command id"},
        {"command 01004x", "unknown command id"},
        {"command 99999999999", "unknown command id"},
        {"command -1004", "unknown command id"},
        {"answer", "answer yes or answer no"},
        {"answer maybe", "answer yes or answer no"},
        {"answer yes no", "answer yes or answer no"},
        {"", "unknown request"},
        {"reboot", "unknown request"},
        {"PING", "unknown request"},
        {"command 1002\tcommand 1010", "control character in request"},
        {"command 1002\rcommand 1010", "control character in request"},
        {std::string("command 1004\0", 13), "control character in request"},
        {"command 1004\x7f", "control character in request"},
        {"command 1003 " + std::string(CommandRequest::kMaxLine, 'a'), "line too long"},
    };
    for (const Case& c : cases) {
        CommandRequest request;
        request.id = 77;  // whatever was there before is replaced
        EXPECT_EQ(CommandRequest::Parse(c.line, request), c.reason) << c.line;
        if (!c.reason.empty()) continue;
        EXPECT_EQ(request.verb, c.verb) << c.line;
        EXPECT_EQ(request.id, c.id) << c.line;
        EXPECT_EQ(request.address, c.address) << c.line;
        EXPECT_EQ(request.yes, c.yes) << c.line;
    }
}

}  // namespace

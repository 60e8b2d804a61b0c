#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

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

sockaddr_un SocketAddress() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = InstanceServer::SocketPath();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// A raw client connection to the command socket.
int ConnectRaw() {
    sockaddr_un address = SocketAddress();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Reads what the server sends on fd into text while the UI thread pumps,
// until done(text, whether the server closed) says so or the bound passes.
bool ReadWhilePumping(int fd, std::string& text, const std::function<bool(bool closed)>& done, int timeoutMs = 5000) {
    return PumpUntil(
        [&] {
            char bytes[256];
            ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (n > 0) text.append(bytes, static_cast<std::size_t>(n));
            return done(n == 0);
        },
        timeoutMs);
}

// What the server sent before closing fd; closed tells whether it closed
// within the bound.
std::string ReadUntilClosed(int fd, bool* closed) {
    std::string text;
    *closed = ReadWhilePumping(fd, text, [](bool serverClosed) { return serverClosed; });
    return text;
}

struct Recorder {
    int raised = 0;
    std::vector<std::pair<int, std::string>> commands;
    std::vector<bool> answers;
    std::string commandReason;
    std::string answerReason;
    InstanceServer::Handlers Handlers() {
        return {[this] { ++raised; },
                [this](int id, const std::string& address) {
                    commands.emplace_back(id, address);
                    return commandReason;
                },
                [this](bool yes) {
                    answers.push_back(yes);
                    return answerReason;
                }};
    }
};

// A server that holds the instance, its requests recorded.
class ClaimedInstanceServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Claim());
        server.SetHandlers(recorder.Handlers());
    }
    TempConfigHome home;
    InstanceServer server;
    Recorder recorder;  // the handlers read its reasons when they are called
};

TEST_F(ClaimedInstanceServer, TakesCommandsOfKnownIdsWithPlainAddresses) {
    struct Case {
        const char* request;
        const char* answer;
    } cases[] = {
        {"raise", "ok"},
        {"command 1004", "ok"},
        {"command 1003 127.0.0.3", "ok"},
        {"command 1016 phone.example", "ok"},
        {"answer yes", "ok"},
        {"answer no", "ok"},
        {"command 1005", "error: unknown command id"},
        {"command 1004 10.0.0.1", "error: bad address"},
        {"command 1003 a b", "error: too many words"},
        {"command", "error: unknown command id"},
        {"answer perhaps", "error: answer yes or answer no"},
        {"reboot", "error: unknown request"},
    };
    for (const Case& c : cases) EXPECT_EQ(RequestWhilePumping(c.request), c.answer) << c.request;
    EXPECT_EQ(recorder.raised, 1);
    EXPECT_EQ(recorder.commands,
              (std::vector<std::pair<int, std::string>>{
                  {cmd::kHangUp, ""}, {cmd::kCallAddress, "127.0.0.3"}, {cmd::kConnectDialog, "phone.example"}}));
    EXPECT_EQ(recorder.answers, (std::vector<bool>{true, false}));
}

TEST_F(ClaimedInstanceServer, TheWindowsRefusalIsTheAnswer) {
    recorder.commandReason = "refused in this state";
    recorder.answerReason = "no call request is waiting";
    EXPECT_EQ(RequestWhilePumping("command 1003 127.0.0.3"), "error: refused in this state");
    EXPECT_EQ(RequestWhilePumping("answer yes"), "error: no call request is waiting");
}

TEST_F(ClaimedInstanceServer, ALineOverTheLimitIsAnsweredWithAnErrorAndNoPieceOfItRuns) {
    // Each would have run a command had the line been cut into pieces.
    for (std::string line : {std::string(511, ' ') + "command 1010\n", "command 1004" + std::string(600, ' ') + "\n",
                             std::string(2000, 'x')}) {
        int fd = ConnectRaw();
        ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
        bool closed = false;
        EXPECT_EQ(ReadUntilClosed(fd, &closed), "error: line too long\n");
        EXPECT_TRUE(closed);
        ::close(fd);
    }
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(RequestWhilePumping("ping"), "ok");
}

// Clients that hung up while the server was busy hold no place: new clients
// that arrive at a full server before it has read those closes are served.
TEST_F(ClaimedInstanceServer, ClientsThatLeftMakeRoomForNewOnes) {
    auto ping = [](int fd) { return ::send(fd, "ping\n", 5, MSG_NOSIGNAL) == 5; };
    auto answer = [](int fd) {
        std::string text;
        ReadWhilePumping(fd, text, [&](bool closed) { return closed || text.find('\n') != std::string::npos; });
        return text;
    };
    std::vector<int> first, second;
    for (std::size_t i = 0; i < InstanceServer::kMaxConnections; ++i) {
        first.push_back(ConnectRaw());
        ASSERT_TRUE(ping(first.back()));
        ASSERT_EQ(answer(first.back()), "ok\n");
    }
    // Nothing pumps from here until every new client has asked (a few: the
    // others would wait in connect for a server that is not accepting).
    for (int fd : first) ::close(fd);
    constexpr int kNewClients = 8;
    for (int i = 0; i < kNewClients; ++i) {
        second.push_back(ConnectRaw());
        ASSERT_TRUE(ping(second.back()));
    }
    int served = 0;
    for (int fd : second) served += answer(fd) == "ok\n";
    EXPECT_EQ(served, kNewClients);
    for (int fd : second) ::close(fd);
}

// A command that runs an event loop of its own (a dialog) while its client
// leaves and more clients than there are places arrive: the sweep of
// clients that left closes that connection, but frees it only once the
// command has returned, and its answer goes nowhere.
TEST_F(ClaimedInstanceServer, AClientLeavingWhileItsCommandRunsIsFreedOnlyAfterIt) {
    int leaving = ConnectRaw();
    bool ran = false;
    InstanceServer::Handlers handlers = recorder.Handlers();
    handlers.command = [&](int, const std::string&) {
        ::close(leaving);
        std::thread arrivals([] {
            std::vector<int> fds;
            for (std::size_t i = 0; i < InstanceServer::kMaxConnections + 1; ++i) fds.push_back(ConnectRaw());
            for (int fd : fds) ::close(fd);
        });
        QEventLoop dialogsOwn;
        QTimer::singleShot(500, &dialogsOwn, &QEventLoop::quit);
        dialogsOwn.exec();
        arrivals.join();
        ran = true;
        return std::string();
    };
    server.SetHandlers(handlers);
    ASSERT_EQ(::send(leaving, "command 1009\n", 13, MSG_NOSIGNAL), 13);
    ASSERT_TRUE(PumpUntil([&] { return ran; }));
    PumpFor(50);
    EXPECT_EQ(RequestWhilePumping("ping"), "ok");
}

TEST_F(ClaimedInstanceServer, SeveralRequestsOnOneConnectionAreAnsweredInOrder) {
    int fd = ConnectRaw();
    std::string lines = "ping\ncommand 1005\ncommand 1004\n";
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));
    std::string text;
    ASSERT_TRUE(ReadWhilePumping(
        fd, text, [&](bool) { return text.size() >= std::strlen("ok\nerror: unknown command id\nok\n"); }));
    EXPECT_EQ(text, "ok\nerror: unknown command id\nok\n");
    ::close(fd);
}

TEST(InstanceServer, ALiveCopysInstanceIsNeverTakenAndADeadCopysSocketIsReplaced) {
    TempConfigHome home;
    auto first = std::make_unique<InstanceServer>();
    ASSERT_TRUE(first->Claim());
    struct stat before {};
    ASSERT_EQ(::stat(InstanceServer::SocketPath().c_str(), &before), 0);
    // The first copy's UI thread is busy (nothing pumps): a second copy
    // still finds the instance taken and leaves its socket alone.
    InstanceServer second;
    EXPECT_FALSE(second.Claim());
    struct stat after {};
    ASSERT_EQ(::stat(InstanceServer::SocketPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(RequestWhilePumping("ping"), "ok");

    // A copy that died leaves its socket file behind; the lock went with it.
    first.reset();
    sockaddr_un address = SocketAddress();
    int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(dead);
    InstanceServer third;
    EXPECT_TRUE(third.Claim());
    EXPECT_EQ(RequestWhilePumping("ping"), "ok");
}

// Without a runtime folder the socket goes into kovany-phone-UID in the
// temporary folder, made private. One of that name that is not a private
// folder of this user's own is never used, not even to ask whether a copy
// runs there: whoever made it cannot keep the phone from starting (a socket
// planted there answers every request) nor read a request.
TEST(InstanceServer, TheFallbackFolderIsMadePrivateAndOneNotOursOrNotPrivateIsNeverUsed) {
    TempConfigHome home;
    QTemporaryDir temporary;
    std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    std::string previousTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temporary.path().toUtf8().constData(), 1);
    const std::string folder = temporary.path().toStdString() + "/kovany-phone-" + std::to_string(::getuid());
    struct Case {
        const char* what;
        std::function<bool()> make;  // false: cannot be made here
        bool used;
    } cases[] = {
        {"none yet: made private", [] { return true; }, true},
        {"ours, open to others", [&] { return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0777) == 0; },
         false},
        {"another user's", [&] { return ::mkdir(folder.c_str(), 0700) == 0 && ::chown(folder.c_str(), 65534, 65534) == 0; },
         false},
        {"a link to a private folder of ours",
         [&] { return ::mkdir((folder + "-real").c_str(), 0700) == 0 && ::symlink((folder + "-real").c_str(), folder.c_str()) == 0; },
         false},
    };
    for (const Case& c : cases) {
        ::unlink(folder.c_str());
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir(QString::fromStdString(folder + "-real")).removeRecursively();
        if (!c.make()) {
            std::printf("%s: cannot be made by this user, left out\n", c.what);
            continue;
        }
        // What the folder's maker planted: a socket that answers "ok" to anything.
        int planted = -1;
        if (!c.used) {
            sockaddr_un address = SocketAddress();
            planted = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(::bind(planted, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << c.what;
            ASSERT_EQ(::listen(planted, 4), 0);
        }
        std::atomic<int> answeredByPlant{0};
        std::thread plant([&] {
            pollfd waiting{planted, POLLIN, 0};
            while (planted >= 0 && ::poll(&waiting, 1, 300) > 0) {
                int fd = ::accept(planted, nullptr, nullptr);
                char bytes[64];
                ::recv(fd, bytes, sizeof bytes, 0);
                ::send(fd, "ok\n", 3, MSG_NOSIGNAL);
                ::close(fd);
                ++answeredByPlant;
            }
        });
        testing::internal::CaptureStderr();
        {
            InstanceServer server;
            EXPECT_TRUE(server.Claim()) << c.what;
            EXPECT_EQ(RequestWhilePumping("ping") == "ok", c.used) << c.what;
        }
        std::string said = testing::internal::GetCapturedStderr();
        plant.join();
        if (planted >= 0) ::close(planted);
        EXPECT_EQ(answeredByPlant.load(), 0) << c.what;
        EXPECT_EQ(said.find("not used") != std::string::npos, !c.used) << c.what << ": " << said;
        if (c.used) {
            struct stat info {};
            ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << c.what;
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        }
    }
    ::unlink(folder.c_str());
    if (!runtime.empty()) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (previousTmp.empty()) {
        ::unsetenv("TMPDIR");
    } else {
        ::setenv("TMPDIR", previousTmp.c_str(), 1);
    }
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

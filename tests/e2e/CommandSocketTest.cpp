// The command socket, the single instance and the launcher pipe of real
// copies, attacked from outside as another program of the same user could.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <memory>

#include "tests/e2e/CommandClient.h"
#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::CommandClient;
using e2e::PhoneProcess;

PhoneProcess::Options Alone(const std::string& commandLine = {}) { return PhoneProcess::At("127.0.0.2", commandLine); }

bool Alive(PhoneProcess& phone) { return !phone.WaitForExit(0); }

class CommandSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone.Start(Alone()));
        ASSERT_TRUE(phone.WaitUntilRunning()) << phone.Trace();
        path = phone.SocketPath();
        ASSERT_FALSE(path.empty()) << phone.Trace();
    }
    void TearDown() override {
        phone.Signal(SIGTERM);
        EXPECT_TRUE(phone.WaitForExit()) << phone.Trace();
    }
    // A request on a fresh connection; its answer line.
    std::string Ask(const std::string& line) {
        CommandClient client(path);
        return client.Send(line + "\n") ? client.ReadLine() : std::string();
    }
    PhoneProcess phone;
    std::string path;
};

// Each would place a call to 127.0.0.9 (and show "display state 1") if a
// piece of it ran.
TEST_F(CommandSocket, HiddenCommandsNeverRun) {
    EXPECT_EQ(phone.RunClient({"--command", "1002", "x\ncommand 1003 127.0.0.9"}), 2);
    EXPECT_EQ(phone.RunClient({"--answer", "yes\ncommand 1003 127.0.0.9"}), 2);
    for (const std::string& line :
         {std::string(511, ' ') + "command 1003 127.0.0.9\n",
          "command 1002" + std::string(600, ' ') + "\ncommand 1003 127.0.0.9\n", std::string(4096, 'c')}) {
        CommandClient client(path);
        ASSERT_TRUE(client.Connected());
        client.Send(line);
        EXPECT_EQ(client.ReadLine(), "error: line too long");
        EXPECT_TRUE(client.WaitClosed());
    }
    // Answered after everything above was read: nothing of it ran.
    EXPECT_EQ(Ask("ping"), "ok");
    EXPECT_EQ(phone.CountInTrace("display state 1"), 0) << phone.Trace();
    EXPECT_TRUE(Alive(phone));
}

TEST_F(CommandSocket, ThirtyTwoConnectionsAtATimeAndAnIdleOneClosedAfterTenSeconds) {
    std::vector<std::unique_ptr<CommandClient>> clients;
    for (int i = 0; i < 40; ++i) clients.push_back(std::make_unique<CommandClient>(path));
    int answered = 0, closed = 0;
    for (auto& client : clients) {
        client->Send("ping\n");
        std::string answer = client->ReadLine();
        if (answer == "ok") {
            ++answered;
        } else if (client->WaitClosed()) {
            ++closed;
        }
    }
    EXPECT_EQ(answered, 32);
    EXPECT_EQ(closed, 8);
    // None of the open ones sends another request: each is closed once
    // idle, and room is made for new clients.
    for (auto& client : clients) EXPECT_TRUE(client->WaitClosed(15000));
    EXPECT_EQ(Ask("ping"), "ok");
    EXPECT_TRUE(Alive(phone));
}

TEST_F(CommandSocket, RunningOutOfDescriptorsNeverStopsTheServerNorRemovesItsSocket) {
    // The copy runs (SetUp): its start-up, with the threads that need
    // descriptors of their own, is over; only the command socket is left to
    // meet the shortage.
    QDir descriptors(QString("/proc/%1/fd").arg(phone.Pid()));
    rlimit original{};
    ASSERT_EQ(::prlimit(phone.Pid(), RLIMIT_NOFILE, nullptr, &original), 0);
    rlimit tight = original;
    tight.rlim_cur = descriptors.entryList(QDir::NoDotAndDotDot | QDir::System).size() + 3;
    ASSERT_EQ(::prlimit(phone.Pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
    {
        // The first few take the last descriptors; the rest meet a phone
        // that cannot accept them, again and again.
        std::vector<std::unique_ptr<CommandClient>> clients;
        for (int i = 0; i < 40; ++i) {
            clients.push_back(std::make_unique<CommandClient>(path));
            clients.back()->Send("ping\n");
        }
        int served = 0;
        for (auto& client : clients) served += client->ReadLine(2000) == "ok";
        EXPECT_LT(served, 40);
    }
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << "the socket file was removed";
    ASSERT_EQ(::prlimit(phone.Pid(), RLIMIT_NOFILE, &original, nullptr), 0);
    QElapsedTimer timer;
    timer.start();
    std::string answer;
    while ((answer = Ask("ping")) != "ok" && timer.elapsed() < 5000) {
    }
    EXPECT_EQ(answer, "ok") << phone.Trace();
    EXPECT_TRUE(phone.Command("1002"));
}

PhoneProcess::Options Beside(PhoneProcess& first) {
    PhoneProcess::Options options = Alone();
    options.environment["XDG_CONFIG_HOME"] = first.ConfigHome();
    return options;
}

TEST(SingleInstance, OfCopiesStartedTogetherExactlyOneRuns) {
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<PhoneProcess>> copies;
        for (int i = 0; i < 4; ++i) {
            copies.push_back(std::make_unique<PhoneProcess>());
            ASSERT_TRUE(copies.back()->Start(i == 0 ? Alone() : Beside(*copies.front())));
        }
        // The copies that do not run end on their own; wait for all of them at once.
        std::vector<bool> ended(copies.size(), false);
        QElapsedTimer timer;
        timer.start();
        while (std::count(ended.begin(), ended.end(), true) < 3 && timer.elapsed() < 10000) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                int status = -1;
                if (ended[i] || !copies[i]->WaitForExit(0, &status)) continue;
                ended[i] = true;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_EQ(copies[i]->CountInTrace("control listening"), 0) << copies[i]->Trace();
            }
            ::poll(nullptr, 0, 20);
        }
        EXPECT_EQ(std::count(ended.begin(), ended.end(), true), 3) << "round " << round;
        PhoneProcess* running = nullptr;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (!ended[i]) running = copies[i].get();
        }
        ASSERT_NE(running, nullptr);
        EXPECT_TRUE(running->WaitForTrace("control listening")) << running->Trace();
        running->Signal(SIGTERM);
        EXPECT_TRUE(running->WaitForExit());
    }
}

TEST(SingleInstance, ABusyCopyKeepsItsSocketAndADeadCopysSocketIsReplaced) {
    PhoneProcess first;
    ASSERT_TRUE(first.Start(Alone()));
    ASSERT_TRUE(first.WaitForTrace("control listening")) << first.Trace();
    std::string path = first.SocketPath();
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // Its UI thread answers nothing for as long as a second copy tries.
    first.Signal(SIGSTOP);
    PhoneProcess second;
    ASSERT_TRUE(second.Start(Beside(first)));
    int status = -1;
    EXPECT_TRUE(second.WaitForExit(10000, &status)) << second.Trace();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    first.Signal(SIGCONT);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(first.Command("1002")) << first.Trace();

    first.Signal(SIGKILL);
    ASSERT_TRUE(first.WaitForExit());
    ASSERT_EQ(::stat(path.c_str(), &after), 0);  // left behind
    PhoneProcess third;
    ASSERT_TRUE(third.Start(Beside(first)));
    ASSERT_TRUE(third.WaitForTrace("control listening")) << third.Trace();
    EXPECT_EQ(third.SocketPath(), path);
    EXPECT_TRUE(third.Command("1002")) << third.Trace();
    third.Signal(SIGTERM);
    EXPECT_TRUE(third.WaitForExit());
}

// A plain start while a copy runs only its settings ("setup") brings those
// settings to the front and ends; commands are refused with the reason.
TEST(SingleInstance, APlainStartWhileTheSettingsAreOpenRaisesThem) {
    PhoneProcess setup;
    PhoneProcess::Options options = Alone("setup");
    options.messageAnswer = "";  // the real dialog, left open
    ASSERT_TRUE(setup.Start(options));
    ASSERT_TRUE(setup.WaitForTrace("command socket")) << setup.Trace();
    PhoneProcess plain;
    ASSERT_TRUE(plain.Start(Beside(setup)));
    int status = -1;
    ASSERT_TRUE(plain.WaitForExit(10000, &status)) << plain.Trace();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(setup.WaitForTrace("raise requested")) << setup.Trace();
    EXPECT_EQ(plain.CountInTrace("control listening"), 0) << plain.Trace();
    EXPECT_FALSE(setup.Command("1003 127.0.0.3"));
    setup.Signal(SIGKILL);
    EXPECT_TRUE(setup.WaitForExit());
}

TEST(Launcher, OneThatNeverReadsNeverFreezesTheWindow) {
    PhoneProcess phone;
    auto options = Alone("FD");
    options.fullLauncherPipe = true;
    ASSERT_TRUE(phone.Start(options));
    ASSERT_TRUE(phone.WaitForTrace("control listening")) << phone.Trace();
    EXPECT_TRUE(phone.Command("1002"));
    EXPECT_EQ(phone.CountInTrace("kovany-phone: the launcher is not reading; notice \"100 "), 1) << phone.Trace();
    // Once the launcher reads again, the notices come again.
    phone.LauncherLines();
    phone.Signal(SIGTERM);
    ASSERT_TRUE(phone.WaitForExit()) << phone.Trace();
    auto lines = phone.LauncherLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "0 0");
    EXPECT_EQ(phone.CountInTrace("dropped"), 1);
}

}  // namespace

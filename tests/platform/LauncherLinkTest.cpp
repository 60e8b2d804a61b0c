#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/LauncherLink.h"
#include "tests/fakes/FullPipe.h"

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char bytes[4096];
    for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(n));
    return text;
}

// A launcher that stopped reading: its pipe is full. The notices run in a
// child process, so a write that waits shows as a child that never ends.
TEST(LauncherLink, AFullPipeDropsTheNoticeWithOneLineAndNeverWaits) {
    int launcher[2], errors[2];
    ASSERT_EQ(::pipe2(launcher, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    testing_support::FillPipe(launcher[1]);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(errors[1], 2);
        LauncherLink::ClaimAtStart(launcher[1]);
        LauncherLink* link = LauncherLink::Find(launcher[1]);
        int dropped = link && link->Notify(1, 0) == 0;
        ::_exit(dropped ? 0 : 1);
    }
    ::close(errors[1]);
    int status = -1;
    bool ended = false;
    for (int waited = 0; waited < 5000 && !ended; waited += 10) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the notice waited for the launcher";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(errors[0]), "kovany-phone: the launcher is not reading; notice \"1 0\" dropped\n");
    for (int fd : {launcher[0], launcher[1], errors[0]}) ::close(fd);
}

TEST(LauncherLink, NoticesArriveWholeAndTheLaunchersOwnEndKeepsItsMode) {
    int launcher[2];
    ASSERT_EQ(::pipe2(launcher, O_CLOEXEC), 0);
    int shared = ::dup(launcher[1]);  // shares the description the phone was given
    LauncherLink::ClaimAtStart(launcher[1]);
    LauncherLink* link = LauncherLink::Find(launcher[1]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(::fcntl(shared, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(link->Notify(100, 4711), 1);
    EXPECT_EQ(link->Notify(0, 0), 1);
    ::fcntl(launcher[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(ReadAll(launcher[0]), "100 4711\n0 0\n");
    EXPECT_EQ(LauncherLink::Find(launcher[1] + 1), nullptr);
    LauncherLink::ClaimAtStart(0);
    EXPECT_EQ(LauncherLink::Find(launcher[1]), nullptr);
    for (int fd : {launcher[0], launcher[1], shared}) ::close(fd);
}

}  // namespace

#include "tests/e2e/PrivateDaemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

bool PrivateDaemon::Start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test, however it ends
        ::dup2(fds[1], 3);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char text[512] = {};
    ssize_t n = pid_ > 0 ? ::read(fds[0], text, sizeof text - 1) : -1;  // written once it is ready
    ::close(fds[0]);
    if (n <= 0) return false;
    address_.assign(text, static_cast<std::size_t>(n));
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
    return true;
}

PrivateDaemon::~PrivateDaemon() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace e2e

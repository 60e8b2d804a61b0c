#include "platform/LauncherLink.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::unique_ptr<LauncherLink>& Claimed() {
    static std::unique_ptr<LauncherLink> claimed;
    return claimed;
}

// Makes writes to the pipe fd non-blocking for this process only: the
// pipe opened anew through /proc is a description of its own, so the
// launcher's end (and anything else sharing the old description) keeps its
// mode. Where that fails, the shared description is made non-blocking.
void MakePipeNonBlocking(int fd) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int reopened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reopened >= 0) {
        ::dup3(reopened, fd, O_CLOEXEC);
        ::close(reopened);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

void LauncherLink::ClaimAtStart(long number) {
    Claimed().reset();
    if (number <= 0 || number > INT_MAX) return;
    int fd = static_cast<int>(number);
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return;
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);  // not inherited by anything we start
    struct stat info {};
    bool socket = ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
    if (!socket && S_ISFIFO(info.st_mode)) MakePipeNonBlocking(fd);
    Claimed().reset(new LauncherLink(fd, socket));
}

LauncherLink* LauncherLink::Find(long number) {
    LauncherLink* link = Claimed().get();
    return link && link->fd_ == number ? link : nullptr;
}

int LauncherLink::Notify(std::intptr_t wParam, std::intptr_t lParam) {
    char line[64];
    int count = std::snprintf(line, sizeof line, "%ld %ld\n", static_cast<long>(wParam), static_cast<long>(lParam));
    // One write per line keeps lines whole on a pipe. It never waits: a
    // launcher that stops reading loses the notice, not the window.
    ssize_t written = socket_ ? ::send(fd_, line, static_cast<std::size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(fd_, line, static_cast<std::size_t>(count));
    if (written == count) return 1;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        std::fprintf(stderr, "kovany-phone: the launcher is not reading; notice \"%ld %ld\" dropped\n",
                     static_cast<long>(wParam), static_cast<long>(lParam));
    }
    return 0;  // a launcher that has gone away is not an error
}

#include "platform/LauncherLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace {
std::unique_ptr<LauncherLink>& Claimed() {
    static std::unique_ptr<LauncherLink> claimed;
    return claimed;
}
}  // namespace

void LauncherLink::ClaimAtStart(long number) {
    Claimed().reset();
    if (number <= 0 || number > INT_MAX) return;
    int fd = static_cast<int>(number);
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return;
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);  // not inherited by anything we start
    Claimed().reset(new LauncherLink(fd));
}

LauncherLink* LauncherLink::Find(long number) {
    LauncherLink* link = Claimed().get();
    return link && link->fd_ == number ? link : nullptr;
}

void LauncherLink::Notify(std::intptr_t wParam, std::intptr_t lParam) {
    char line[64];
    int count = std::snprintf(line, sizeof line, "%ld %ld\n", static_cast<long>(wParam), static_cast<long>(lParam));
    // One write per line keeps lines whole on a pipe; a launcher that has
    // gone away is not an error.
    ssize_t ignored = ::write(fd_, line, static_cast<std::size_t>(count));
    (void)ignored;
}

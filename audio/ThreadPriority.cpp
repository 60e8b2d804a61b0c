#include "audio/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Two steps above normal, like the platform's "highest" thread priority.
constexpr int kRaiseSteps = 2;
}  // namespace

bool RaiseCurrentThreadPriority() {
    // On Linux a thread's nice value is its own: setpriority on the thread id
    // changes this thread only. Try the full raise, then a single step.
    const id_t thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0) return false;
    for (int steps = kRaiseSteps; steps > 0; --steps) {
        if (::setpriority(PRIO_PROCESS, thread, current - steps) == 0) return true;
    }
    return false;
}

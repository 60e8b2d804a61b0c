#pragma once
// Raises the calling thread above the process's other threads, as far as the
// process may (an unprivileged process usually may not; that is not an error).
// Returns whether the priority was raised.

bool RaiseCurrentThreadPriority();

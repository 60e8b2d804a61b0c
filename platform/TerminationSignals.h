#pragma once
// Turns SIGTERM and SIGINT into a call on the UI thread (through a
// self-pipe watched by a socket notifier), so that a terminated phone closes
// its main window the way the user would, hanging up a call first.

#include <functional>

namespace termination {

// Installs the handlers; onSignal runs on the UI thread for each signal.
void Install(std::function<void()> onSignal);

}  // namespace termination

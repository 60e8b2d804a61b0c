#pragma once
// Turns SIGTERM and SIGINT into a call on the UI thread (through a
// self-pipe watched by a socket notifier), so that a terminated phone closes
// its main window the way the user would, hanging up a call first.

#include <functional>

class QObject;

namespace termination {

// Installs the handlers; onSignal runs on the UI thread for each signal as
// long as owner lives (the watcher is owner's child, so onSignal never runs
// after what it captures is gone).
void Install(QObject* owner, std::function<void()> onSignal);

}  // namespace termination

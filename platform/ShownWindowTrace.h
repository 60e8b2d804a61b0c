#pragma once
// With the trace on, every window that opens is one trace line with the
// texts the user reads on it: "window shown [TITLE] buttons: A | B", the
// buttons in the order the widget tree holds them. Scripts and tests read
// the interface's language from these lines.

class QObject;

namespace trace {

// Installs the application-wide watcher when the trace is on.
void WatchShownWindows(QObject* application);

}  // namespace trace

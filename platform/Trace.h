#pragma once
// An opt-in trace of what crosses the wire and what the user sees, for
// scripted runs and end-to-end tests: with KOVANY_TRACE=1 in the
// environment each event is one line on standard error, starting with
// "kovany-phone: ". Off by default; the program keeps no log.

namespace trace {

bool Enabled();
// printf-style; a line feed is added.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace trace

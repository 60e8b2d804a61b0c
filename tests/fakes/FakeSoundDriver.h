#pragma once
// A sound driver for tests, registered under the device names "fake:NAME".
// A fake input records a tone (or what the test gives it) as fast as it is
// read; a fake output takes every sample at once and keeps them, so tests
// see exactly what was played without waiting for real time, or, held,
// takes none.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FakeSoundDriver {
  public:
    // Registers the driver (once per process) and forgets earlier streams.
    static void Install();
    // Samples played so far into "fake:NAME".
    static std::vector<std::int16_t> Played(const std::string& name);
    // Makes "fake:NAME" fail to open with this reason (empty: opens again).
    static void FailOpen(const std::string& name, const std::string& reason);
    // While held, output "fake:NAME" has no room: it takes nothing, each
    // write waiting out its time-out, as a device that stopped playing.
    static void Hold(const std::string& name, bool held);
};

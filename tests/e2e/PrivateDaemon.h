#pragma once
// A server of the test's own (Xvfb, dbus-daemon) that tells where it
// listens by writing one line to descriptor 3 once it is ready; it is
// stopped with the object, and ends with the test however the test ends.

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class PrivateDaemon {
  public:
    PrivateDaemon() = default;
    ~PrivateDaemon();
    PrivateDaemon(const PrivateDaemon&) = delete;
    PrivateDaemon& operator=(const PrivateDaemon&) = delete;

    // Runs the program with its arguments (the first is the program, found
    // on PATH), its standard error dropped; true once it has written its
    // line, which Address() then holds without the line feed.
    bool Start(const std::vector<std::string>& arguments);
    const std::string& Address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace e2e

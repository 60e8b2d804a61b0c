#pragma once
// The words of the boxes that tell why this side could not make or open
// the call's control socket: the local address it binds to (NETWORKINFO
// LocalAddress, or every address), the port where it waits for calls, and
// the reason, in the interface's words for the errors a user can act on and
// in the system's words for the rest.

#include <string>

namespace socket_failure {

// The reason for a system error number.
std::string Reason(int error);
// Dialling from localAddress (empty: every address) could not make its socket.
std::string DialText(const std::string& localAddress, int error);
// Nothing listens for calls on localAddress and port.
std::string ListenText(const std::string& localAddress, int port, int error);

}  // namespace socket_failure

// The command socket as another program of the same user can feed it: the
// input is written on a real connection to the listening phone's socket and
// the answers are read back; each of its lines is also parsed on its own.
// Whatever the bytes, the handlers see only known command ids and plain
// addresses, and every answer is "ok" or an error.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/CommandRequest.h"
#include "app/InstanceServer.h"
#include "platform/WindowMessages.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

InstanceServer* server = nullptr;

bool IsPlain(const std::string& address) {
    for (unsigned char c : address) {
        if (c < 0x21 || c == 0x7f) return false;
    }
    return address.size() <= CommandRequest::kMaxAddress;
}

void CheckCommand(int id, const std::string& address) {
    if (id < cmd::kToggleLocalVideo || id > cmd::kApplyVideoSwitch) std::abort();
    if (!IsPlain(address)) std::abort();
}

void ParseEachLine(const std::uint8_t* data, std::size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = std::min(all.find('\n', start), all.size());
        CommandRequest request;
        if (CommandRequest::Parse(all.substr(start, end - start), request).empty() &&
            request.verb == CommandRequest::Verb::Command) {
            CheckCommand(request.id, request.address);
        }
        start = end + 1;
    }
}

void CheckAnswers(const std::string& answers) {
    for (std::size_t start = 0; start < answers.size();) {
        std::size_t end = answers.find('\n', start);
        if (end == std::string::npos) std::abort();  // every answer is a whole line
        std::string line = answers.substr(start, end - start);
        if (line != "ok" && line.rfind("error: ", 0) != 0) std::abort();
        start = end + 1;
    }
}

int Connect() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = InstanceServer::SocketPath();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::StartProcess(argc, argv);
    server = new InstanceServer;
    if (!server->Claim()) std::abort();
    InstanceServer::Handlers handlers;
    handlers.raise = [] {};
    handlers.command = [](int id, const std::string& address) -> std::string {
        CheckCommand(id, address);
        return id == cmd::kExit ? "refused" : "";
    };
    handlers.answer = [](bool yes) -> std::string { return yes ? "" : "no call request is waiting"; };
    server->SetHandlers(handlers);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParseEachLine(data, size);
    int fd = Connect();
    // The line feed ends a last line without one; closing the sending side
    // then makes the server close the connection once it has answered.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes += '\n';
    std::size_t sent = 0;
    std::string answers;
    char chunk[4096];
    // The server answers on this same thread: turn its events while writing
    // and reading, until it has closed the connection.
    for (int round = 0; round < 100000; ++round) {
        if (sent < bytes.size()) {
            long n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) sent += std::size_t(n);
            if (n < 0 && errno != EAGAIN) sent = bytes.size();  // the server closed early
            if (sent == bytes.size()) ::shutdown(fd, SHUT_WR);
        }
        fuzz_support::PumpEvents();
        long got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) answers.append(chunk, std::size_t(got));
        if (got == 0 || (got < 0 && errno != EAGAIN)) break;
    }
    ::close(fd);
    CheckAnswers(answers);
    fuzz_support::PumpEvents();
    return 0;
}

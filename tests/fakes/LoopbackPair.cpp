#include "tests/fakes/LoopbackPair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/fakes/TestSupport.h"

namespace testing_support {

namespace {
class Listener : public AsyncSocket {
  public:
    bool pending = false;

  protected:
    void OnAccept(int) override { pending = true; }
};
}  // namespace

LoopbackPair::LoopbackPair() {
    TempConfigHome home;  // no LocalAddress: bind to every address
    Listener listener;
    if (!listener.Create(AsyncSocket::Kind::Stream, 0) || !listener.Listen(1)) return;
    peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.LocalPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
    PumpUntil([&] { return listener.pending; });
    listener.Accept(accepted);
}

LoopbackPair::~LoopbackPair() {
    if (peer >= 0) ::close(peer);
}

bool LoopbackPair::PeerWrite(const void* data, std::size_t count) {
    return ::send(peer, data, count, MSG_NOSIGNAL) == static_cast<ssize_t>(count);
}

bool LoopbackPair::PeerRead(void* data, std::size_t count, int timeoutMs) {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    while (got < count) {
        pollfd p{peer, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        ssize_t n = ::recv(peer, bytes + got, count - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace testing_support

#include "platform/AsyncSocket.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/QueuedCalls.h"
#include "platform/SettingsStore.h"

namespace {

sockaddr_in MakeAddress(std::uint32_t networkOrderAddress, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrderAddress;
    address.sin_port = htons(port);
    return address;
}

bool ParseDotted(const std::string& text, std::uint32_t* address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    *address = parsed.s_addr;
    return true;
}

std::uint32_t LocalBindAddress() {
    std::string text;
    std::uint32_t address = htonl(INADDR_ANY);
    if (SettingsStore::ReadText(settings::kNetworkInfo, "LocalAddress", text) && !ParseDotted(text, &address)) {
        address = htonl(INADDR_ANY);
    }
    return address;
}

// Ends a connection about to be closed in order. A connection closed while
// bytes from the peer wait unread is reset instead, and the reset throws
// away whatever this side sent that has not left yet: a small last message
// (a hang-up) that Nagle's rule holds behind an unacknowledged one. Sending
// the end first pushes that out; taking what waits (up to a bound, for a
// peer that never stops sending) lets the close itself be an orderly one.
void EndStream(int fd) {
    constexpr long kMaxUnreadBytes = 1 << 20;
    ::shutdown(fd, SHUT_WR);
    char scrap[16384];
    for (long taken = 0; taken < kMaxUnreadBytes;) {
        long got = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (got <= 0) break;
        taken += got;
    }
}

// Runs fn on the UI thread later, unless the socket has been destroyed by then.
template <typename Fn>
void QueueOnUiThread(const std::shared_ptr<AsyncSocket*>& alive, Fn fn) {
    std::weak_ptr<AsyncSocket*> weak = alive;
    QueuedCalls::Application().Queue([weak, fn] {
        if (auto socket = weak.lock()) fn(*socket);
    });
}

}  // namespace

struct AsyncSocket::Notifiers {
    std::unique_ptr<QSocketNotifier> write;  // connect completion
    std::unique_ptr<QSocketNotifier> read;   // pending connection on a listening socket, or bytes to read
};

AsyncSocket::AsyncSocket() : notifiers_(std::make_unique<Notifiers>()), alive_(std::make_shared<AsyncSocket*>(this)) {}

AsyncSocket::~AsyncSocket() {
    alive_.reset();
    ReleaseHandle();
}

std::string AsyncSocket::ErrorText(int error) { return std::strerror(error); }

std::string AsyncSocket::LocalAddressText() {
    std::uint32_t address = LocalBindAddress();
    if (address == htonl(INADDR_ANY)) return {};
    char text[INET_ADDRSTRLEN] = {};
    in_addr parsed{};
    parsed.s_addr = address;
    return inet_ntop(AF_INET, &parsed, text, sizeof text) ? text : "";
}

bool AsyncSocket::Create(Kind kind, std::uint16_t port) {
    if (fd_ >= 0) ReleaseHandle();
    kind_ = kind;
    int type = (kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) return false;
    if (kind == Kind::Stream) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in local = MakeAddress(LocalBindAddress(), port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    ++generation_;
    return true;
}

bool AsyncSocket::Connect(const std::string& host, std::uint16_t port) {
    if (fd_ < 0) return false;
    std::uint32_t address = 0;
    if (ParseDotted(host, &address)) {
        sockaddr_in peer = MakeAddress(address, port);
        int result = ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        if (kind_ == Kind::Datagram) return result == 0;
        if (result == 0 || errno == EINPROGRESS) {
            notifiers_->write = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
            QObject::connect(notifiers_->write.get(), &QSocketNotifier::activated, [this] { ConnectWritable(); });
            return true;
        }
        return false;
    }
    if (host.empty() || kind_ == Kind::Datagram) {
        errno = EINVAL;
        return false;
    }
    // A host name: resolve it off the UI thread, then connect from there.
    unsigned generation = generation_;
    std::weak_ptr<AsyncSocket*> weak = alive_;
    std::thread([weak, host, port, generation] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::uint32_t address = 0;
        bool resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found;
        if (resolved) address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        if (found) ::freeaddrinfo(found);
        auto alive = weak.lock();
        if (!alive) return;
        QueueOnUiThread(alive, [generation, resolved, address, port](AsyncSocket* socket) {
            if (socket->generation_ != generation || socket->fd_ < 0) return;
            if (resolved) {
                socket->ConnectResolved(address, port);
            } else {
                socket->OnConnect(EHOSTUNREACH);
            }
        });
    }).detach();
    return true;
}

void AsyncSocket::ConnectResolved(std::uint32_t address, std::uint16_t port) {
    sockaddr_in peer = MakeAddress(address, port);
    int result = ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    if (result == 0 || errno == EINPROGRESS) {
        notifiers_->write = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        QObject::connect(notifiers_->write.get(), &QSocketNotifier::activated, [this] { ConnectWritable(); });
        return;
    }
    OnConnect(errno);
}

void AsyncSocket::ConnectWritable() {
    notifiers_->write->setEnabled(false);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    OnConnect(error);
}

bool AsyncSocket::Listen(int backlog) {
    if (fd_ < 0 || ::listen(fd_, backlog) != 0) return false;
    notifiers_->read = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifiers_->read.get(), &QSocketNotifier::activated, [this] { AcceptReadable(); });
    return true;
}

void AsyncSocket::AcceptReadable() {
    // Like the platform's accept notice: quiet until Accept has been called.
    notifiers_->read->setEnabled(false);
    OnAccept(0);
}

bool AsyncSocket::Accept(AsyncSocket& into) {
    if (fd_ < 0) return false;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (notifiers_->read && fd_ >= 0) notifiers_->read->setEnabled(true);
    if (fd < 0) return false;
    into.ReleaseHandle();
    into.fd_ = fd;
    into.kind_ = Kind::Stream;
    ++into.generation_;
    return true;
}

void AsyncSocket::WatchReadable(bool on) {
    if (!on || fd_ < 0) {
        if (notifiers_->read) notifiers_->read->setEnabled(false);  // may run inside its own notice
        return;
    }
    notifiers_->read = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifiers_->read.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
}

void AsyncSocket::TakeOver(AsyncSocket& from) {
    ReleaseHandle();
    fd_ = from.fd_;
    kind_ = from.kind_;
    ++generation_;
    from.fd_ = -1;
    from.notifiers_->read.reset();
    from.notifiers_->write.reset();
}

bool AsyncSocket::ShareHandleOf(const AsyncSocket& other) {
    ReleaseHandle();
    // A stream's end is the connection's, not one handle's (see EndStream).
    if (other.fd_ < 0 || other.kind_ != Kind::Datagram) return false;
    int fd = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    fd_ = fd;
    kind_ = other.kind_;
    ++generation_;
    return true;
}

void AsyncSocket::Close() { ReleaseHandle(); }

void AsyncSocket::ReleaseHandle() {
    notifiers_->read.reset();
    notifiers_->write.reset();
    if (fd_ >= 0) {
        if (kind_ == Kind::Stream) EndStream(fd_);
        ::close(fd_);
        fd_ = -1;
        ++generation_;
    }
}

long AsyncSocket::Send(const void* data, std::size_t count) {
    return ::send(fd_, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long AsyncSocket::Receive(void* data, std::size_t count) { return ::recv(fd_, data, count, MSG_DONTWAIT); }

long AsyncSocket::SendTo(const void* data, std::size_t count, const std::string& host, std::uint16_t port) {
    std::uint32_t address = 0;
    if (!ParseDotted(host, &address)) {
        errno = EINVAL;
        return -1;
    }
    sockaddr_in peer = MakeAddress(address, port);
    return ::sendto(fd_, data, count, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
}

long AsyncSocket::ReceiveFrom(void* data, std::size_t count, std::string* fromAddress, std::uint16_t* fromPort) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    long result = ::recvfrom(fd_, data, count, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
    if (result >= 0 && fromAddress) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        *fromAddress = text;
    }
    if (result >= 0 && fromPort) *fromPort = ntohs(from.sin_port);
    return result;
}

long AsyncSocket::ReadableBytes() const {
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0) return -1;
    return count;
}

bool AsyncSocket::PeerGone() const {
    pollfd p{fd_, POLLRDHUP, 0};
    if (fd_ < 0 || ::poll(&p, 1, 0) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string AsyncSocket::PeerAddress() const {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

std::uint16_t AsyncSocket::LocalPort() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
    return ntohs(local.sin_port);
}

bool AsyncSocket::SetBufferSize(bool send, int bytes) {
    return ::setsockopt(fd_, SOL_SOCKET, send ? SO_SNDBUF : SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool AsyncSocket::AcceptOnlyFrom(const std::string& host, std::uint16_t port) {
    std::uint32_t address = 0;
    if (fd_ < 0 || !ParseDotted(host, &address)) {
        errno = EINVAL;
        return false;
    }
    // A socket filter sees the IPv4 header through SKF_NET_OFF (the source
    // address 12 bytes in) and a datagram from its UDP header on (the
    // source port first). Loads give host order.
    constexpr std::uint32_t kTake = 0xFFFFFFFF, kDrop = 0;
    const std::uint8_t toDrop = port ? 3 : 1;  // instructions to skip to the last one
    std::vector<sock_filter> code{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF + 12)),
                                  BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(address), 0, toDrop)};
    if (port) {
        code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0));
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, port, 0, 1));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, kTake));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, kDrop));
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

bool AsyncSocket::SetTrafficClass(int dscp) {
    int tos = dscp << 2;
    return ::setsockopt(fd_, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0;
}

long AsyncSocket::UnacknowledgedBytes() const {
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &count) != 0) return -1;
    return count;
}

long AsyncSocket::RoundTripMs() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (fd_ < 0 || ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
    return long(info.tcpi_rtt / 1000);
}

long AsyncSocket::MillisecondsSincePeerHeard() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (fd_ < 0 || ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
    return long(std::min(info.tcpi_last_ack_recv, info.tcpi_last_data_recv));
}

bool AsyncSocket::SetNoDelay() {
    int on = 1;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool AsyncSocket::SetQuickAck() {
    int on = 1;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) == 0;
}

bool AsyncSocket::EnableKeepAlive(int idleSeconds, int intervalSeconds, int count) {
    int on = 1;
    unsigned userTimeoutMs = static_cast<unsigned>((idleSeconds + intervalSeconds * count) * 1000);
    return ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0 &&
           ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0 &&
           ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0 &&
           // Keepalive is silent while sent data waits for acknowledgement;
           // this bounds that case by the same time.
           ::setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) == 0;
}

void AsyncSocket::NotifyClosed(int error) {
    unsigned generation = generation_;
    QueueOnUiThread(alive_, [generation, error](AsyncSocket* socket) {
        if (socket->generation_ == generation && socket->fd_ >= 0) socket->OnClose(error);
    });
}

void AsyncSocket::ShutDownAndNotifyClosed() {
    ::shutdown(fd_, SHUT_RDWR);
    NotifyClosed(0);
}

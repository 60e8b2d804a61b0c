#include "tests/fakes/WirePeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "tests/fakes/TestSupport.h"
#include "wire/PacketHeader.h"

namespace testing_support {

sockaddr_in SocketAddress(const std::string& text, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, text.c_str(), &address.sin_addr);
    return address;
}

std::string Framed(std::uint32_t type, const std::string& payload, std::uint32_t stamp) {
    unsigned char header[kPacketHeaderSize];
    PacketHeader{static_cast<std::uint32_t>(payload.size()), type, stamp}.Encode(header);
    return std::string(reinterpret_cast<char*>(header), sizeof header) + payload;
}

namespace {

// Waits for fd to become readable while the UI thread keeps running.
bool WaitReadable(int fd, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) return true;
        if (timer.elapsed() > timeoutMs) return false;
        PumpFor(2);
    }
}

}  // namespace

WirePeer::~WirePeer() {
    Close();
    if (listener_ >= 0) ::close(listener_);
}

bool WirePeer::Listen(const std::string& address, std::uint16_t port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = SocketAddress(address, port);
    return ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 && ::listen(listener_, 5) == 0;
}

bool WirePeer::Accept(int timeoutMs) {
    if (!WaitReadable(listener_, timeoutMs)) return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
}

bool WirePeer::Connect(const std::string& localAddress, const std::string& address, std::uint16_t port) {
    connection_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = SocketAddress(localAddress, 0);
    sockaddr_in remote = SocketAddress(address, port);
    return ::bind(connection_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
           ::connect(connection_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
}

bool WirePeer::SendRaw(const std::string& bytes) {
    return ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool WirePeer::Send(std::uint32_t type, const std::string& payload) { return SendRaw(Framed(type, payload)); }

bool WirePeer::ReadExactly(void* data, std::size_t count, int timeoutMs) {
    auto* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < count) {
        if (!WaitReadable(connection_, timeoutMs)) return false;
        ssize_t n = ::recv(connection_, bytes + got, count - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WirePeer::Read(WireMessage& message, int timeoutMs) {
    unsigned char header[kPacketHeaderSize];
    if (!ReadExactly(header, sizeof header, timeoutMs)) return false;
    PacketHeader decoded = PacketHeader::Decode(header);
    message.length = decoded.length;
    message.type = decoded.type;
    message.stamp = decoded.stamp;
    message.payload.assign(decoded.length, '\0');
    return decoded.length == 0 || ReadExactly(message.payload.data(), decoded.length, timeoutMs);
}

bool WirePeer::ReadUntil(std::uint32_t type, WireMessage& message, int timeoutMs) {
    while (Read(message, timeoutMs)) {
        if (message.type == type) return true;
    }
    return false;
}

bool WirePeer::WaitClosed(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    char byte;
    while (timer.elapsed() < timeoutMs) {
        if (WaitReadable(connection_, 50) && ::recv(connection_, &byte, 1, MSG_DONTWAIT) == 0) return true;
    }
    return false;
}

void WirePeer::Close() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
}

DatagramPeer::DatagramPeer(const std::string& address, std::uint16_t port, const std::string& target,
                           std::uint16_t targetPort) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local = SocketAddress(address, port);
    sockaddr_in remote = SocketAddress(target, targetPort);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)) {
        ::close(fd);
        fd = -1;
    }
    fd_ = fd;
}

DatagramPeer::~DatagramPeer() {
    if (fd_ >= 0) ::close(fd_);
}

bool DatagramPeer::Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT) == static_cast<ssize_t>(bytes.size());
}

}  // namespace testing_support

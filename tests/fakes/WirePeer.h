#pragma once
// A peer that speaks the wire protocol byte for byte from raw POSIX
// sockets, for tests that play the other side of a call: on the control
// connection it listens or connects on a loopback address of its own, sends
// framed messages and reads them back with bounded waits; on the voice ports
// it sends datagrams.

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace testing_support {

// An IPv4 socket address from a dotted address and a port.
sockaddr_in SocketAddress(const std::string& text, std::uint16_t port);

// One message as it goes on the wire: its header, then the payload.
std::string Framed(std::uint32_t type, const std::string& payload = {}, std::uint32_t stamp = 0);

struct WireMessage {
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t stamp = 0;
    std::string payload;
};

class WirePeer {
  public:
    WirePeer() = default;
    ~WirePeer();
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    bool Listen(const std::string& address, std::uint16_t port);
    // Waits (pumping the UI thread's events) for one connection.
    bool Accept(int timeoutMs = 5000);
    bool Connect(const std::string& localAddress, const std::string& address, std::uint16_t port);

    bool SendRaw(const std::string& bytes);
    bool Send(std::uint32_t type, const std::string& payload = {});
    // Reads one whole message, pumping the UI thread's events while waiting.
    bool Read(WireMessage& message, int timeoutMs = 5000);
    // Reads messages until one of this type arrives.
    bool ReadUntil(std::uint32_t type, WireMessage& message, int timeoutMs = 5000);
    // True once the other side has closed the connection.
    bool WaitClosed(int timeoutMs = 5000);
    void Close();
    int Descriptor() const { return connection_; }

  private:
    bool ReadExactly(void* data, std::size_t count, int timeoutMs);
    int listener_ = -1;
    int connection_ = -1;
};

// A datagram socket bound to address:port (port 0: any) that sends to
// target:targetPort only, standing in for a peer's voice sender or a
// stranger's.
class DatagramPeer {
  public:
    DatagramPeer(const std::string& address, std::uint16_t port, const std::string& target, std::uint16_t targetPort);
    ~DatagramPeer();
    DatagramPeer(const DatagramPeer&) = delete;
    DatagramPeer& operator=(const DatagramPeer&) = delete;

    // Bound and connected.
    bool Ready() const { return fd_ >= 0; }
    // Sends bytes as one datagram without waiting; true if it went out whole.
    bool Send(const std::string& bytes);

  private:
    int fd_ = -1;
};

}  // namespace testing_support

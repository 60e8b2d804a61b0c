#pragma once
// Watches the loopback interface through a packet socket (root only) and
// keeps the IPv4 UDP and TCP packets a filter accepts, with their payload
// size and arrival time, so end-to-end tests can count what the phones put
// on the wire. Other tests may run at the same time on other loopback
// addresses: filters pick the phones' own addresses (BetweenPhones).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace e2e {

struct CapturedPacket {
    int protocol = 0;                      // IPPROTO_UDP or IPPROTO_TCP
    std::uint32_t sourceAddress = 0;       // IPv4, host byte order
    std::uint32_t destinationAddress = 0;  // IPv4, host byte order
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::size_t payload = 0;  // bytes after the UDP or TCP header
    long timeMs = 0;          // steady clock
};

// Whether a packet goes between the two test phones (127.0.0.2, 127.0.0.3).
bool BetweenPhones(const CapturedPacket& packet);

class LoopbackCapture {
  public:
    using Filter = std::function<bool(const CapturedPacket&)>;
    explicit LoopbackCapture(Filter filter);
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    // False where no packet socket may be opened; nothing is counted then.
    bool Works() const { return fd_ >= 0; }
    std::vector<CapturedPacket> Packets() const;

  private:
    void Run();
    static long KernelTimeMs(int fd);
    Filter filter_;
    int fd_ = -1;
    std::atomic<bool> running_{true};
    mutable std::mutex lock_;
    std::vector<CapturedPacket> packets_;  // guarded by lock_, appended by the capture thread
    std::thread thread_;
};

}  // namespace e2e

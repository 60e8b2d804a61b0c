#include "tests/e2e/LoopbackCapture.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace e2e {

bool BetweenPhones(const CapturedPacket& packet) {
    auto isPhone = [](std::uint32_t address) { return address == 0x7f000002 || address == 0x7f000003; };
    return isPhone(packet.sourceAddress) && isPhone(packet.destinationAddress);
}

LoopbackCapture::LoopbackCapture(Filter filter) : filter_(std::move(filter)) {
    fd_ = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    if (fd_ < 0) return;
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_IP);
    local.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    thread_ = std::thread([this] { Run(); });
}

LoopbackCapture::~LoopbackCapture() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::vector<CapturedPacket> LoopbackCapture::Packets() const {
    std::lock_guard<std::mutex> guard(lock_);
    return packets_;
}

// When the kernel took the packet, on the steady clock: this thread may
// read it much later on a busy machine, and a test that counts bytes per
// second must not move packets across a second's edge by its own delay.
long LoopbackCapture::KernelTimeMs(int fd) {
    using namespace std::chrono;
    const long steadyNow = long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    timeval stamp{};
    if (::ioctl(fd, SIOCGSTAMP, &stamp) != 0) return steadyNow;
    const long realNow = long(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    const long realStamp = long(stamp.tv_sec) * 1000 + long(stamp.tv_usec) / 1000;
    return steadyNow - (realNow - realStamp);
}

void LoopbackCapture::Run() {
    unsigned char packet[70000];
    while (running_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        sockaddr_ll from{};
        socklen_t size = sizeof from;
        long got = ::recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
        // Loopback shows each packet twice, outgoing and incoming: keep one.
        if (got < static_cast<long>(sizeof(iphdr)) || from.sll_pkttype == PACKET_OUTGOING) continue;
        const auto* ip = reinterpret_cast<const iphdr*>(packet);
        const std::size_t ipHeader = ip->ihl * 4u;
        const std::size_t total = ntohs(ip->tot_len);
        CapturedPacket seen;
        seen.protocol = ip->protocol;
        seen.sourceAddress = ntohl(ip->saddr);
        seen.destinationAddress = ntohl(ip->daddr);
        if (ip->protocol == IPPROTO_UDP && total >= ipHeader + sizeof(udphdr)) {
            const auto* udp = reinterpret_cast<const udphdr*>(packet + ipHeader);
            seen.sourcePort = ntohs(udp->source);
            seen.destinationPort = ntohs(udp->dest);
            seen.payload = ntohs(udp->len) - sizeof(udphdr);
        } else if (ip->protocol == IPPROTO_TCP && total >= ipHeader + sizeof(tcphdr)) {
            const auto* tcp = reinterpret_cast<const tcphdr*>(packet + ipHeader);
            seen.sourcePort = ntohs(tcp->source);
            seen.destinationPort = ntohs(tcp->dest);
            seen.payload = total - ipHeader - tcp->doff * 4u;
        } else {
            continue;
        }
        seen.timeMs = KernelTimeMs(fd_);
        if (!filter_(seen)) continue;
        std::lock_guard<std::mutex> guard(lock_);
        packets_.push_back(seen);
    }
}

}  // namespace e2e

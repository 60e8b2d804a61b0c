// The voice path as a peer can feed it: the input is a run of datagrams
// (each a 2-byte little-endian size, then that many bytes), sent from the
// call's peer address to a real voice socket. Each well-formed message the
// socket reads is handled as the receiving thread does: a voice frame goes
// into the playback buffer, which then feeds the player, so the buffer's
// numbering by stamps and the GSM 06.10 decoder see what a peer sends. The
// buffer's clock moves 20 ms per datagram.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "audio/AudioSocket.h"
#include "audio/PcmSink.h"
#include "audio/PcmSource.h"
#include "audio/SoundBackend.h"
#include "audio/VoicePlayout.h"
#include "audio/WaveOutDevice.h"
#include "platform/Event.h"
#include "platform/SettingsStore.h"
#include "tests/fuzz/FuzzSupport.h"
#include "wire/PacketHeader.h"

namespace {

// Takes every sample at once, so the player's buffers come back without
// waiting for real time.
class InstantSink : public PcmSink {
  public:
    int Write(const std::int16_t*, int count, int) override { return count; }
    void Drop() override {}
};

struct Harness {
    AudioSocket socket{nullptr};
    WaveOutDevice player;
    VoicePlayout playout{2};
    std::int64_t nowMs = 0;
    Event neverStop;
    int peer = -1;
    sockaddr_in socketAddress{};
};

Harness* harness = nullptr;

void Handle(const PacketBuffer& message) {
    harness->nowMs += 20;
    if (message.type == msg::kVoiceFrame && message.length > 0) {
        harness->playout.Arrive(message.stamp, message.payload, message.length, harness->nowMs);
    }
    unsigned char block[VoicePlayout::kBlockBytes];
    while (harness->player.Pending() < 2 && harness->playout.NextBlock(harness->nowMs, block)) {
        harness->player.Play(block, sizeof block);
    }
}

void WaitForPlayer() {
    for (int i = 0; i < 2000 && harness->player.Pending() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::StartProcess(argc, argv);
    SoundBackend::RegisterDriver(
        "instant", [](const std::string&, std::string*) { return std::unique_ptr<PcmSource>(); },
        [](const std::string&, std::string*) { return std::unique_ptr<PcmSink>(new InstantSink); });
    SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", "instant:");
    harness = new Harness;

    harness->peer = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in peerAddress{};
    peerAddress.sin_family = AF_INET;
    peerAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof peerAddress;
    if (::bind(harness->peer, reinterpret_cast<sockaddr*>(&peerAddress), sizeof peerAddress) != 0 ||
        ::getsockname(harness->peer, reinterpret_cast<sockaddr*>(&peerAddress), &length) != 0) {
        std::abort();
    }
    harness->socket.SetPeer("127.0.0.1", ntohs(peerAddress.sin_port));
    if (!harness->socket.Connect("127.0.0.1", ntohs(peerAddress.sin_port))) std::abort();
    harness->socketAddress.sin_family = AF_INET;
    harness->socketAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    harness->socketAddress.sin_port = htons(harness->socket.LocalPort());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A player of its own for every input, as for every call; its device
    // thread ends with the input.
    harness->playout.Reset();
    if (!harness->player.Open()) std::abort();
    while (size >= 2) {
        std::size_t count = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
        data += 2;
        size -= 2;
        ::sendto(harness->peer, data, count, 0, reinterpret_cast<const sockaddr*>(&harness->socketAddress),
                 sizeof harness->socketAddress);
        if (harness->socket.ReadPacket()) {
            const PacketBuffer& message = harness->socket.Received();
            if (message.length > AudioSocket::kMaxPayload) std::abort();
            Handle(message);
        }
        data += count;
        size -= count;
    }
    WaitForPlayer();
    harness->player.Close();
    return 0;
}

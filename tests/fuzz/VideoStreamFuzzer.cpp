// The incoming video connection as a peer can feed it: the bytes are cut
// into reads of a size the input chooses (its first byte), reassembled by
// the video connection's message assembler, and each whole message is
// handed on as the receive thread does: a format message to the channel's socket event (which
// starts the peer stream and its decoder), a frame message to DeliverFrame
// (decoded through the codec module's DriverProc into the picture view).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/fakes/FakeVideoWindows.h"
#include "tests/fuzz/FuzzSupport.h"
#include "video/VideoChannel.h"
#include "video/VideoSocket.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketHeader.h"

namespace {

struct Harness {
    testing_support::FakePeerWindow peer;
    VideoChannel channel;
    MessageAssembler assembler{VideoSocket::kMaxPayload};
    Harness() {
        channel.SetVideoWindows(nullptr, &peer);
        assembler.Allocate();
    }
};

Harness* harness = nullptr;

void Dispatch(const PacketHeader& header, const unsigned char* payload) {
    if (header.type == msg::kVideoFormat) {
        if (header.length < VideoSocket::kFormatSize) return;
        harness->channel.OnSocketEvent(videosocket::kFormatArrived, reinterpret_cast<LParam>(payload));
    } else if (header.type == msg::kVideoFrame) {
        harness->channel.DeliverFrame(payload, header.length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::StartProcess(argc, argv);
    testing_support::UseCodecModule();
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t readSize = data[0] ? std::size_t(data[0]) * data[0] : MessageAssembler::kMaxRead;
    const std::uint8_t* next = data + 1;
    std::size_t left = size - 1;
    MessageAssembler& assembler = harness->assembler;
    assembler.Restart();
    while (left > 0) {
        MessageAssembler::Room room = assembler.NextRoom();
        std::size_t count = std::min({room.count, left, readSize});
        std::memcpy(room.at, next, count);
        next += count;
        left -= count;
        auto progress = assembler.Advance(count);
        if (progress == MessageAssembler::Progress::Oversized) break;  // the connection would end here
        if (progress == MessageAssembler::Progress::Whole) {
            Dispatch(assembler.Header(), assembler.Payload());
            assembler.Restart();
        }
    }
    harness->channel.StopListening();  // the call ends: the peer stream stops
    return 0;
}

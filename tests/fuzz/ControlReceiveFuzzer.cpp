// The control connection as a peer can feed it: the bytes arrive on a real
// TCP connection, the control channel's message reader takes messages off it, and each
// goes to the call manager's OnControlMessage, as the control receive thread
// does. What the manager stored afterwards must stay within its bounds.
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

#include "call/CallManager.h"
#include "call/ControlChannel.h"
#include "tests/fakes/LoopbackPair.h"
#include "tests/fuzz/FuzzSupport.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketBuffer.h"

namespace {

struct Harness {
    testing_support::LoopbackPair pair;
    MessageAssembler assembler{ControlChannel::kStorageSize};
    CallManager manager;
    Harness() { assembler.Allocate(); }
};

Harness* harness = nullptr;

void DrainConnection(AsyncSocket& socket) {
    unsigned char scratch[4096];
    while (::recv(socket.Handle(), scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::StartProcess(argc, argv);
    harness = new Harness;
    if (!harness->pair.accepted.IsOpen()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Beyond the socket's buffer a blocking write would wait for a reader.
    if (size > 16384) return -1;
    if (size > 0 && !harness->pair.PeerWrite(data, size)) std::abort();
    MessageAssembler& assembler = harness->assembler;
    while (assembler.ReadFrom(harness->pair.accepted) == MessageAssembler::Progress::Whole) {
        PacketHeader header = assembler.Header();
        if (header.length > ControlChannel::kStorageSize) std::abort();
        PacketBuffer message;
        message.Wrap(header, assembler.Payload());
        harness->manager.OnControlMessage(message);
        if (harness->manager.PeerName().size() > 4 * CallManager::kPeerNameSize) std::abort();
        (void)harness->manager.PeerRecord();
        assembler.Restart();
    }
    DrainConnection(harness->pair.accepted);
    assembler.Restart();  // the next input is a connection of its own
    return 0;
}

// The command socket as another program of the same user can feed it: the
// input is written on a real connection to the listening phone's socket and
// the answers are read back. Whatever the bytes, the handler sees only known
// command ids and plain addresses, and every answer is "ok" or an error.
#include <QLocalSocket>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/InstanceServer.h"
#include "platform/WindowMessages.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

InstanceServer* server = nullptr;

bool IsPlain(const std::string& address) {
    for (unsigned char c : address) {
        if (c < 0x21 || c == 0x7f) return false;
    }
    return address.size() < 260;
}

void CheckAnswers(QLocalSocket& client) {
    while (client.canReadLine()) {
        std::string line = client.readLine().toStdString();
        if (line != "ok\n" && line.rfind("error: ", 0) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::StartProcess(argc, argv);
    server = new InstanceServer;
    if (!server->Claim()) std::abort();
    server->SetHandlers({[] {},
                         [](int id, const std::string& address) -> std::string {
                             if (id < cmd::kToggleLocalVideo || id > cmd::kApplyVideoSwitch) std::abort();
                             if (!IsPlain(address)) std::abort();
                             return id == cmd::kExit ? "refused" : "";
                         }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(InstanceServer::SocketPath()));
    if (!client.waitForConnected(1000)) std::abort();
    client.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    client.write("\n");
    client.flush();
    // The server answers on this same thread: turn the events until both
    // sides have gone quiet for a few rounds.
    for (int quiet = 0, round = 0; quiet < 3 && round < 200; ++round) {
        qint64 before = client.bytesAvailable();
        fuzz_support::PumpEvents();
        client.waitForReadyRead(0);
        quiet = client.bytesAvailable() == before ? quiet + 1 : 0;
        CheckAnswers(client);
    }
    client.abort();
    fuzz_support::PumpEvents();
    return 0;
}

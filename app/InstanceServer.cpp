#include "app/InstanceServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdlib>
#include <sstream>

#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"

namespace {

constexpr std::size_t kMaxLine = 512;
constexpr std::size_t kMaxAddress = 259;

bool SameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) ==
               0 &&
           credentials.uid == ::getuid();
}

// Whether the socket's folder belongs to this user and nobody else may enter it.
bool PrivateFolder(const QString& socketPath) {
    struct stat info {};
    std::string folder = QFileInfo(socketPath).absolutePath().toStdString();
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool IsKnownCommand(int id) {
    switch (id) {
        case cmd::kToggleLocalVideo:
        case cmd::kTogglePeerVideo:
        case cmd::kCallAddress:
        case cmd::kHangUp:
        case cmd::kSettings:
        case cmd::kExit:
        case cmd::kConnectDialog:
        case cmd::kSavePeerPicture:
        case cmd::kApplyVideoSwitch:
            return true;
        default:
            return false;
    }
}

bool IsPlainAddress(const std::string& address) {
    if (address.empty() || address.size() > kMaxAddress) return false;
    for (unsigned char c : address) {
        if (c < 0x21 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

InstanceServer::InstanceServer() = default;
InstanceServer::~InstanceServer() = default;

// The socket lives in a folder only this user can enter: the runtime folder,
// or a private folder under /tmp made for it.
std::string InstanceServer::SocketPath() {
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folder = runtime;
    } else {
        folder = "/tmp/kovany-phone-" + std::to_string(::getuid());
        ::mkdir(folder.c_str(), 0700);
    }
    const char* display = std::getenv("DISPLAY");
    std::string key = std::to_string(::getuid()) + '\n' + (display ? display : "") + '\n' + SettingsStore::FilePath();
    QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(16);
    return folder + "/phone-" + hash.toStdString() + ".sock";
}

bool InstanceServer::Claim() {
    if (!Request("ping").empty()) return false;  // a running copy answers
    QString path = QString::fromStdString(SocketPath());
    if (!PrivateFolder(path)) return true;  // run, but take no commands through a shared folder
    QLocalServer::removeServer(path);       // left behind by a copy that died
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(path)) return true;  // run without the command socket
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::OnConnection);
    return true;
}

void InstanceServer::OnConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                std::string line = socket->readLine(kMaxLine).trimmed().toStdString();
                socket->write(QByteArray::fromStdString(Answer(line) + "\n"));
            }
            if (socket->bytesAvailable() > static_cast<qint64>(kMaxLine)) socket->abort();
        });
    }
}

std::string InstanceServer::Answer(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "ping") return "ok";
    if (verb == "raise") {
        if (handlers_.raise) handlers_.raise();
        return "ok";
    }
    if (verb != "command") return "error: unknown request";
    int id = 0;
    std::string address, extra;
    if (!(words >> id) || !IsKnownCommand(id)) return "error: unknown command id";
    words >> address;
    if (words >> extra) return "error: too many words";
    bool takesAddress = id == cmd::kCallAddress || id == cmd::kConnectDialog;
    if (!address.empty() && (!takesAddress || !IsPlainAddress(address))) {
        return "error: bad address";
    }
    if (!handlers_.command) return "error: not ready";
    std::string reason = handlers_.command(id, address);
    return reason.empty() ? "ok" : "error: " + reason;
}

std::string InstanceServer::Request(const std::string& line, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath()));
    if (!socket.waitForConnected(timeoutMs)) return {};
    socket.write(QByteArray::fromStdString(line + "\n"));
    if (!socket.waitForBytesWritten(timeoutMs)) return {};
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) return {};
    }
    return socket.readLine().trimmed().toStdString();
}

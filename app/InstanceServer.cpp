#include "app/InstanceServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/CommandConnection.h"
#include "app/CommandRequest.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"

namespace {

constexpr int kResumeAcceptingMs = 100;
constexpr int kBacklog = 16;

bool SameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// Whether the socket's folder is a folder (not a link to one) of this user
// that nobody else may enter; when it is not, says so in one line. Another
// user's folder would let that user keep the phone from starting and read
// every request sent to it.
bool PrivateFolder(const std::string& socketPath) {
    struct stat info {};
    std::string folder = socketPath.substr(0, socketPath.rfind('/'));
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0) {
        return true;
    }
    std::fprintf(stderr, "kovany-phone: %s is not a folder of this user's own that only this user may enter: not used\n",
                 folder.c_str());
    return false;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int MillisecondsLeft(const QElapsedTimer& timer, int timeoutMs) {
    return std::max(0, timeoutMs - static_cast<int>(timer.elapsed()));
}

// Connects to the socket at path within the bound; -1 when nobody listens.
int ConnectWithin(const std::string& path, const QElapsedTimer& timer, int timeoutMs) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A full backlog refuses at once with EAGAIN: try again until the bound.
    while (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN || MillisecondsLeft(timer, timeoutMs) == 0) {
            ::close(fd);
            return -1;
        }
        ::poll(nullptr, 0, 20);
    }
    return fd;
}

// Reads one line from fd within the bound; empty when none came.
std::string ReadLineWithin(int fd, const QElapsedTimer& timer, int timeoutMs) {
    std::string text;
    while (text.find('\n') == std::string::npos && text.size() < CommandRequest::kMaxLine) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, MillisecondsLeft(timer, timeoutMs)) <= 0) return {};
        char bytes[256];
        ssize_t count = ::recv(fd, bytes, sizeof bytes, 0);
        if (count <= 0) return {};
        text.append(bytes, static_cast<std::size_t>(count));
    }
    std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

}  // namespace

InstanceServer::InstanceServer() {
    resumeAccepting_.setSingleShot(true);
    connect(&resumeAccepting_, &QTimer::timeout, this, [this] {
        if (acceptable_) acceptable_->setEnabled(true);
    });
}

InstanceServer::~InstanceServer() {
    connections_.clear();
    acceptable_.reset();
    if (listenFd_ >= 0) {
        // Still holding the lock, so the file is ours to remove.
        ::unlink(socketPath_.c_str());
        ::close(listenFd_);
    }
    if (spareFd_ >= 0) ::close(spareFd_);
    if (lockFd_ >= 0) ::close(lockFd_);  // last: lets the next copy in
}

// The socket lives in a folder only this user can enter: the runtime folder,
// or a private folder in the temporary folder made for it.
std::string InstanceServer::SocketPath() {
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folder = runtime;
    } else {
        const char* temporary = std::getenv("TMPDIR");
        folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/kovany-phone-" +
                 std::to_string(::getuid());
        ::mkdir(folder.c_str(), 0700);  // one already there is checked before use
    }
    const char* display = std::getenv("DISPLAY");
    std::string key = std::to_string(::getuid()) + '\n' + (display ? display : "") + '\n' + SettingsStore::FilePath();
    QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(16);
    return folder + "/phone-" + hash.toStdString() + ".sock";
}

std::string InstanceServer::LockPath() {
    std::string path = SocketPath();
    return path.substr(0, path.size() - 5) + ".lock";
}

bool InstanceServer::Claim() {
    std::string path = SocketPath();
    // Through a folder others may enter, neither lock nor socket can be
    // trusted, nor anything that answers there: run alone, taking no commands.
    if (!PrivateFolder(path)) return true;
    // The lock file stays: removing it would let a copy that opened the old
    // file and a copy that made a new one both hold "the" lock.
    lockFd_ = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return true;  // run without the single-instance check
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        return false;  // a live copy holds it
    }
    Listen(path);  // without a socket the phone runs, taking no commands
    return true;
}

bool InstanceServer::Listen(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return false;
    ::unlink(path.c_str());  // left behind by a copy that died: we hold the lock
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, kBacklog) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socketPath_ = path;
    trace::Line("command socket %s", path.c_str());
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    acceptable_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(acceptable_.get(), &QSocketNotifier::activated, this, &InstanceServer::OnAcceptable);
    return true;
}

void InstanceServer::OnAcceptable() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            TakeConnection(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        ShedPending();  // EMFILE, ENFILE, ENOBUFS, ENOMEM
        return;
    }
}

void InstanceServer::TakeConnection(int fd) {
    if (connections_.size() >= kMaxConnections) ForgetClientsThatLeft();
    if (!SameUser(fd) || connections_.size() >= kMaxConnections) {
        ::close(fd);
        return;
    }
    connections_.push_back(std::make_unique<CommandConnection>(
        fd, [this](const std::string& line) { return Answer(line); },
        [this](CommandConnection* connection) { OnClosed(connection); }));
}

// Clients that hung up hold no place, even while their close waits behind
// the accepts in the event queue.
void InstanceServer::ForgetClientsThatLeft() {
    std::vector<CommandConnection*> open;
    for (const auto& connection : connections_) open.push_back(connection.get());
    for (CommandConnection* connection : open) connection->CloseIfClientLeft();  // closing erases it
}

// The spare descriptor makes room to accept, and close, the connections
// that wait, so their clients hear at once instead of hanging; accepting
// then pauses, so a lasting shortage does not spin the UI thread.
void InstanceServer::ShedPending() {
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        for (int fd; (fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(fd);
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    acceptable_->setEnabled(false);
    resumeAccepting_.start(kResumeAcceptingMs);
}

void InstanceServer::OnClosed(CommandConnection* connection) {
    auto at = std::find_if(connections_.begin(), connections_.end(),
                           [connection](const auto& owned) { return owned.get() == connection; });
    if (at == connections_.end()) return;
    at->release()->deleteLater();  // it may be closing from inside its own handler
    connections_.erase(at);
}

std::string InstanceServer::Answer(const std::string& line) {
    CommandRequest request;
    std::string reason = CommandRequest::Parse(line, request);
    if (reason.empty()) reason = Run(request);
    return reason.empty() ? "ok" : "error: " + reason;
}

std::string InstanceServer::Run(const CommandRequest& request) {
    switch (request.verb) {
        case CommandRequest::Verb::Ping:
            return {};
        case CommandRequest::Verb::Raise:
            if (handlers_.raise) handlers_.raise();
            return {};
        case CommandRequest::Verb::Command:
            return handlers_.command ? handlers_.command(request.id, request.address) : "not ready";
        case CommandRequest::Verb::Answer:
            return handlers_.answer ? handlers_.answer(request.yes) : "not ready";
    }
    return "unknown request";
}

std::string InstanceServer::Request(const std::string& line, int timeoutMs) {
    if (line.size() + 1 > CommandRequest::kMaxLine || CommandRequest::HasControlCharacter(line)) return {};
    std::string path = SocketPath();
    if (!PrivateFolder(path)) return {};  // whatever listens there is not ours
    QElapsedTimer timer;
    timer.start();
    int fd = ConnectWithin(path, timer, timeoutMs);
    if (fd < 0) return {};
    std::string text = line + '\n';
    std::string answer;
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        answer = ReadLineWithin(fd, timer, timeoutMs);
    }
    ::close(fd);
    return answer;
}

#pragma once
// One phone per user, display and settings location, and the local command
// socket of that phone (requests in CommandRequest.h; each is answered with
// one line, "ok" or "error: <reason>").
//
// The first copy takes an exclusive lock on a file beside the socket before
// it touches the socket; the kernel drops the lock when the process ends,
// however it ends. So exactly one of two copies started together runs, a
// socket left by a copy that died is replaced, and a live copy's socket is
// never taken away from it, however long its UI thread is busy. A later
// copy asks the holder to raise its main window and ends.
//
// The socket lives in a folder only this user can enter, and connections
// from other users are closed unanswered. At most kMaxConnections are open
// at a time (more are closed at once); running out of descriptors pauses
// accepting for a moment but never closes the socket.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandConnection;
struct CommandRequest;

class InstanceServer : public QObject {
  public:
    static constexpr std::size_t kMaxConnections = 32;

    struct Handlers {
        std::function<void()> raise;
        // Each returns an empty text on success, else the reason.
        std::function<std::string(int id, const std::string& address)> command;
        std::function<std::string(bool yes)> answer;
    };

    InstanceServer();
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Takes the instance and listens; false when another live copy holds it.
    bool Claim();
    void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Sends one request line to the running copy and returns its answer
    // line (empty when no copy answers within timeoutMs, or when the line
    // holds a control character or is too long to be a request).
    static std::string Request(const std::string& line, int timeoutMs = 3000);
    static std::string SocketPath();
    static std::string LockPath();

  private:
    bool Listen(const std::string& path);
    void OnAcceptable();
    void TakeConnection(int fd);
    void ForgetClientsThatLeft();
    // Out of descriptors: closes what waits to be accepted and pauses.
    void ShedPending();
    void OnClosed(CommandConnection* connection);
    std::string Answer(const std::string& line);
    std::string Run(const CommandRequest& request);

    int lockFd_ = -1;
    int listenFd_ = -1;
    int spareFd_ = -1;  // given up to accept and close when descriptors run out
    std::string socketPath_;
    std::unique_ptr<QSocketNotifier> acceptable_;
    QTimer resumeAccepting_;
    std::vector<std::unique_ptr<CommandConnection>> connections_;
    Handlers handlers_;
};

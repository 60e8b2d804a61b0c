#pragma once
// One phone per user, display and settings location. The first copy listens
// on a local socket named from those three; a later copy that reaches it asks
// it to raise its main window and ends. The same socket takes commands from
// other programs of the same user, one text line each:
//
//   raise                  bring the main window to the front
//   command ID [ADDRESS]   WM_COMMAND ID to the main window; ADDRESS is the
//                          address to call for 1003 (call) and 1016 (connect)
//
// and answers each with one line, "ok" or "error: <reason>". Connections
// from other users are closed unanswered.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

class InstanceServer : public QObject {
  public:
    struct Handlers {
        std::function<void()> raise;
        // Returns an empty text on success, else the reason.
        std::function<std::string(int id, const std::string& address)> command;
    };

    InstanceServer();
    ~InstanceServer() override;

    // Listens unless another copy already does; returns whether this copy
    // is the first.
    bool Claim();
    void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Sends one request line to the running copy and returns its answer
    // line (empty when no copy answers).
    static std::string Request(const std::string& line, int timeoutMs = 3000);
    static std::string SocketPath();

  private:
    void OnConnection();
    std::string Answer(const std::string& line);

    std::unique_ptr<QLocalServer> server_;
    Handlers handlers_;
};

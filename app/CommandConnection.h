#pragma once
// One connection to the local command socket, on the UI thread. Requests
// arrive as lines; each complete line is answered with one line before the
// next is read. The connection is closed when a line is longer than
// CommandRequest::kMaxLine (answered with an error first, nothing of it
// run), when the peer closes, when an answer cannot be written at once, and
// when no whole request has arrived for kIdleMs since it opened or since
// its last answer. A request may run a dialog with its own event loop: a
// connection closed meanwhile (its client left) tells its owner only once
// that request has returned, so it is never freed under it, and the
// request's answer is dropped.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <string>

class CommandConnection : public QObject {
  public:
    static constexpr int kIdleMs = 10000;

    // Answers one request line (without its line feed) with its answer line.
    using Answerer = std::function<std::string(const std::string& line)>;

    // Takes the connected, non-blocking descriptor fd. closed runs once,
    // when the connection has closed; the owner then deletes it later.
    CommandConnection(int fd, Answerer answerer, std::function<void(CommandConnection*)> closed);
    ~CommandConnection() override;
    CommandConnection(const CommandConnection&) = delete;
    CommandConnection& operator=(const CommandConnection&) = delete;

    // Closes the connection when its client has hung up and left nothing
    // unread, before its own notice of that close comes round; true then.
    bool CloseIfClientLeft();

  private:
    void OnReadable();
    // Answers every complete line in the buffer; false when the connection closed.
    bool AnswerLines();
    bool WriteLine(const std::string& text);
    void Close();
    void ReportClosed();

    int fd_;
    QSocketNotifier notifier_;
    QTimer idle_;
    bool running_ = false;  // a request of this connection is being answered
    std::string buffer_;
    Answerer answerer_;
    std::function<void(CommandConnection*)> closed_;
};

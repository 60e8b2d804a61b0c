#include "app/CommandConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "app/CommandRequest.h"

CommandConnection::CommandConnection(int fd, Answerer answerer, std::function<void(CommandConnection*)> closed)
    : fd_(fd), notifier_(fd, QSocketNotifier::Read), answerer_(std::move(answerer)), closed_(std::move(closed)) {
    connect(&notifier_, &QSocketNotifier::activated, this, &CommandConnection::OnReadable);
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &CommandConnection::Close);
    idle_.start(kIdleMs);
}

CommandConnection::~CommandConnection() {
    notifier_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
}

void CommandConnection::OnReadable() {
    char bytes[CommandRequest::kMaxLine];
    ssize_t count = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (count <= 0) {
        Close();
        return;
    }
    buffer_.append(bytes, static_cast<std::size_t>(count));
    if (!AnswerLines()) return;
    if (buffer_.size() >= CommandRequest::kMaxLine) {
        WriteLine("error: line too long");
        Close();
    }
}

bool CommandConnection::AnswerLines() {
    for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
        if (end + 1 > CommandRequest::kMaxLine) {
            WriteLine("error: line too long");
            Close();
            return false;
        }
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        // A request may run a dialog with its own event loop: nothing more
        // is read from this connection, and it is not idle, until it ends.
        notifier_.setEnabled(false);
        idle_.stop();
        running_ = true;
        std::string answer = answerer_(line);
        running_ = false;
        if (fd_ < 0) {  // closed meanwhile: nobody to answer
            ReportClosed();
            return false;
        }
        if (!WriteLine(answer)) {
            Close();
            return false;
        }
        notifier_.setEnabled(true);
        idle_.start(kIdleMs);
    }
    return true;
}

// Answers are short; a client that does not read them loses its connection
// rather than holding up the UI thread.
bool CommandConnection::WriteLine(const std::string& text) {
    std::string line = text + '\n';
    ssize_t sent = ::send(fd_, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(line.size());
}

bool CommandConnection::CloseIfClientLeft() {
    char byte = 0;
    if (fd_ < 0 || ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0) return false;
    Close();
    return true;
}

void CommandConnection::Close() {
    if (fd_ < 0) return;
    notifier_.setEnabled(false);
    idle_.stop();
    ::close(fd_);
    fd_ = -1;
    if (!running_) ReportClosed();
}

void CommandConnection::ReportClosed() {
    if (closed_) closed_(this);
}

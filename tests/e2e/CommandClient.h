#pragma once
// One client connection to a copy's command socket, read with bounded
// waits: what a script or a hostile program of the same user would open.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <string>

namespace e2e {

class CommandClient {
  public:
    explicit CommandClient(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path - 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~CommandClient() { ::close(fd_); }
    bool Connected() const { return connected_; }
    bool Send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // What arrives until a line feed, the end of the connection or the bound.
    std::string ReadLine(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (received_.find('\n') == std::string::npos && !closed_) {
            pollfd readable{fd_, POLLIN, 0};
            int left = timeoutMs - static_cast<int>(timer.elapsed());
            if (left <= 0 || ::poll(&readable, 1, left) <= 0) break;
            Receive();
        }
        auto end = received_.find('\n');
        if (end == std::string::npos) return {};
        std::string line = received_.substr(0, end);
        received_.erase(0, end + 1);
        return line;
    }
    // Whether the server closes the connection within the bound.
    bool WaitClosed(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!closed_) {
            pollfd readable{fd_, POLLIN, 0};
            int left = timeoutMs - static_cast<int>(timer.elapsed());
            if (left <= 0 || ::poll(&readable, 1, left) <= 0) return false;
            Receive();
        }
        return true;
    }

  private:
    void Receive() {
        char bytes[1024];
        ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
        if (n <= 0) closed_ = true;
        if (n > 0) received_.append(bytes, static_cast<std::size_t>(n));
    }
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

}  // namespace e2e

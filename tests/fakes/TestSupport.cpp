#include "tests/fakes/TestSupport.h"

#include <sys/socket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace testing_support {

long ReceiveStamped(int connection, unsigned char* data, std::size_t size, double& arrivedMs) {
    iovec io{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    long got = ::recvmsg(connection, &message, 0);
    timespec stamp{};
    clock_gettime(CLOCK_REALTIME, &stamp);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    }
    arrivedMs = double(stamp.tv_sec) * 1000.0 + double(stamp.tv_nsec) / 1e6;
    return got;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool PressKey(QObject* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    return press.isAccepted();
}

void PumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TempConfigHome::TempConfigHome() {
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
}

TempConfigHome::~TempConfigHome() {
    if (hadPrevious_) {
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

long RecordingTarget::OnMessage(unsigned message, WParam wParam, LParam lParam) {
    if (message == kDrainMarker) {
        ++markersSeen_;
        return 0;
    }
    messages.push_back({message, wParam, lParam});
    if (onMessage) onMessage(messages.back());
    return 0;
}

std::vector<WParam> RecordingTarget::Codes(unsigned message) const {
    std::vector<WParam> codes;
    for (const auto& m : messages) {
        if (m.message == message) codes.push_back(m.wParam);
    }
    return codes;
}

bool RecordingTarget::Drain(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    std::size_t before;
    do {
        before = messages.size();
        int marker = ++markersPosted_;
        Post(kDrainMarker, 0, 0);
        int left = std::max<int>(0, timeoutMs - static_cast<int>(timer.elapsed()));
        if (!PumpUntil([&] { return markersSeen_ >= marker; }, left)) return false;
    } while (messages.size() != before);
    return true;
}

}  // namespace testing_support

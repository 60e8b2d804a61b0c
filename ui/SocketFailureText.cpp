#include "ui/SocketFailureText.h"

#include <QString>
#include <cerrno>
#include <cstring>

#include "platform/InterfaceText.h"

namespace socket_failure {

namespace {

const char* const kEveryAddress = QT_TRANSLATE_NOOP("kovany", "모든 주소");
const char* const kDialFailed =
    QT_TRANSLATE_NOOP("kovany", "연결에 실패했습니다.\n%1에서 소켓을 만들 수 없습니다. (%2)");
const char* const kListenFailed =
    QT_TRANSLATE_NOOP("kovany", "통화를 기다릴 수 없습니다.\n%1의 %2 포트를 열 수 없습니다. (%3)");

QString AddressText(const std::string& localAddress) {
    return localAddress.empty() ? text::TrQ(kEveryAddress) : QString::fromStdString(localAddress);
}

}  // namespace

std::string Reason(int error) {
    switch (error) {
        case EADDRINUSE:
            return text::Tr(QT_TRANSLATE_NOOP("kovany", "다른 프로그램이 쓰고 있습니다"));
        case EADDRNOTAVAIL:
            return text::Tr(QT_TRANSLATE_NOOP("kovany", "이 컴퓨터에 없는 주소입니다"));
        case EACCES:
        case EPERM:
            return text::Tr(QT_TRANSLATE_NOOP("kovany", "권한이 없습니다"));
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return text::Tr(QT_TRANSLATE_NOOP("kovany", "소켓을 더 만들 수 없습니다"));
        default:
            return std::strerror(error);
    }
}

std::string DialText(const std::string& localAddress, int error) {
    return text::TrQ(kDialFailed).arg(AddressText(localAddress), QString::fromStdString(Reason(error))).toStdString();
}

std::string ListenText(const std::string& localAddress, int port, int error) {
    return text::TrQ(kListenFailed)
        .arg(AddressText(localAddress), QString::number(port), QString::fromStdString(Reason(error)))
        .toStdString();
}

}  // namespace socket_failure

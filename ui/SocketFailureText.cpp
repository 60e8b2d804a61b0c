#include "ui/SocketFailureText.h"

#include <cerrno>
#include <cstring>

namespace socket_failure {

namespace {

const char* const kEveryAddress = "모든 주소";

std::string AddressText(const std::string& localAddress) { return localAddress.empty() ? kEveryAddress : localAddress; }

}  // namespace

std::string Reason(int error) {
    switch (error) {
        case EADDRINUSE:
            return "다른 프로그램이 쓰고 있습니다";
        case EADDRNOTAVAIL:
            return "이 컴퓨터에 없는 주소입니다";
        case EACCES:
        case EPERM:
            return "권한이 없습니다";
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return "소켓을 더 만들 수 없습니다";
        default:
            return std::strerror(error);
    }
}

std::string DialText(const std::string& localAddress, int error) {
    return "연결에 실패했습니다.\n" + AddressText(localAddress) + "에서 소켓을 만들 수 없습니다. (" + Reason(error) +
           ")";
}

std::string ListenText(const std::string& localAddress, int port, int error) {
    return "통화를 기다릴 수 없습니다.\n" + AddressText(localAddress) + "의 " + std::to_string(port) +
           " 포트를 열 수 없습니다. (" + Reason(error) + ")";
}

}  // namespace socket_failure
